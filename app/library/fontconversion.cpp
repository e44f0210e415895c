#include "library/fontconversion.h"

#include "fontfile/type1conversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

namespace {

// FontForge's own script language, given the two paths as script arguments: no shell ever
// sees them, and a path that looks like an option stays a path.
constexpr const char *kConversionScript = "Open($1); Generate($2)";
// How often a waiting run looks whether it should end.
constexpr int kPollMs = 50;

QString text(const char *source) { return QCoreApplication::translate("FontConversion", source); }

// The file as it is now: a changed or replaced file is converted again.
QString keyFor(const QFileInfo &file)
{
    return QStringLiteral("%1\n%2\n%3")
        .arg(file.canonicalFilePath())
        .arg(file.size())
        .arg(file.lastModified().toMSecsSinceEpoch());
}

quint32 bigEndian(const QByteArray &data, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | uchar(data[at + i]);
    return value;
}

// The glyph count of the maxp table; 0 when the sfnt has none that can be read.
quint32 glyphCountOf(const QByteArray &sfnt)
{
    constexpr qsizetype kHeader = 12, kRecord = 16;
    if (sfnt.size() < kHeader)
        return 0;
    const quint32 tables = bigEndian(sfnt, 4, 2);
    for (quint32 i = 0; i < tables; ++i) {
        const qsizetype record = kHeader + qsizetype(i) * kRecord;
        if (record + kRecord > sfnt.size())
            return 0;
        if (sfnt.mid(record, 4) != "maxp")
            continue;
        const qsizetype offset = bigEndian(sfnt, record + 8, 4);
        if (offset < 0 || offset + 6 > sfnt.size())
            return 0;
        return bigEndian(sfnt, offset + 4, 2);
    }
    return 0;
}

} // namespace

FontConversion &FontConversion::shared()
{
    // Never destroyed: workers may still ask while the program ends.
    static FontConversion *const conversion = new FontConversion;
    return *conversion;
}

FontConversion::FontConversion() = default;

bool FontConversion::converterInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("fontforge")).isEmpty();
}

QString FontConversion::converterMissingText()
{
    return text("This font cannot be shown: fontforge, which converts it for display, is not "
                "installed.");
}

std::optional<FontConversion::Result> FontConversion::cached(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return std::nullopt;
    const QString key = keyFor(file);
    std::lock_guard guard(m_lock);
    const auto found = m_results.constFind(key);
    if (found == m_results.constEnd())
        return std::nullopt;
    return *found;
}

FontConversion::Result FontConversion::convert(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return {{}, text("The font file is missing.")};
    const QString key = keyFor(file);
    std::shared_ptr<Pending> pending;
    {
        std::unique_lock guard(m_lock);
        if (const auto found = m_results.constFind(key); found != m_results.constEnd())
            return *found;
        if (const auto running = m_pending.constFind(key); running != m_pending.constEnd()) {
            const std::shared_ptr<Pending> other = *running;
            m_finished.wait(guard, [&] { return other->done; });
            return other->result;
        }
        pending = std::make_shared<Pending>();
        m_pending.insert(key, pending);
    }
    bool lasting = false;
    Result result = run(path, &lasting);
    std::lock_guard guard(m_lock);
    if (lasting)
        storeLocked(key, result);
    pending->result = result;
    pending->done = true;
    m_pending.remove(key);
    m_finished.notify_all();
    return result;
}

FontConversion::Result FontConversion::run(const QString &path, bool *lasting)
{
    // A missing converter may be installed later, and a run ended at quit says nothing of the
    // file: only what fontforge made of it is kept.
    *lasting = false;
    const quint64 epoch = m_epoch;
    if (QCoreApplication::closingDown())
        return {{}, text("The program is quitting.")};
    // A Type 1 program is made into an OpenType font here, in a few milliseconds: the face
    // is drawn as soon as it is asked for. fontforge converts what this does not read (SVG
    // fonts, multiple masters, damaged programs).
    if (const std::optional<std::vector<uint8_t>> font = Type1::openTypeFontFromFile(QFile::encodeName(path).toStdString())) {
        *lasting = true;
        return {QByteArray(reinterpret_cast<const char *>(font->data()), qsizetype(font->size())), {}};
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("fontforge"));
    if (tool.isEmpty())
        return {{}, converterMissingText()};
    QTemporaryDir folder; // private (0700) and removed with everything in it
    if (!folder.isValid())
        return {{}, text("This font cannot be shown: no temporary folder could be made.")};
    const QString destination = folder.filePath(QStringLiteral("converted.otf"));
    const Result failed{{}, text("This font cannot be shown: fontforge could not convert it.")};
    QProcess process;
    // Its banner and warnings say nothing to a user; the outcome is judged by the font made.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    // Ended with the thread that waits for it, should the program die first.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(tool, {QStringLiteral("-quiet"), QStringLiteral("-lang=ff"), QStringLiteral("-c"),
                         QLatin1String(kConversionScript), path, destination});
    ++m_runs;
    if (!process.waitForStarted())
        return failed;
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(kPollMs) && process.state() != QProcess::NotRunning) {
        const bool quitting = m_epoch != epoch || QCoreApplication::closingDown();
        if (quitting || clock.elapsed() > m_timeoutMs) {
            process.kill();
            process.waitForFinished(-1);
            if (quitting)
                return {{}, text("The program is quitting.")};
            *lasting = true;
            return {{}, text("This font cannot be shown: fontforge took too long to convert it.")};
        }
    }
    *lasting = true;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return failed;
    QFile output(destination);
    if (!output.open(QIODevice::ReadOnly))
        return failed;
    Result result{output.readAll(), {}};
    if (!result.ok())
        return failed;
    // fontforge makes a font of a program whose outlines it cannot read, and says nothing:
    // one of .notdef alone is a damaged file, not a conversion.
    if (glyphCountOf(result.data) <= 1)
        return {{}, text("This font cannot be shown: fontforge found no glyphs in it. The file "
                         "may be damaged.")};
    return result;
}

void FontConversion::storeLocked(const QString &key, const Result &result)
{
    m_results.insert(key, result);
    m_order.removeOne(key);
    m_order.append(key);
    m_bytes += result.data.size();
    // The oldest go first; the newest is kept even when it alone is over the limit.
    while (m_bytes > m_limit && m_order.size() > 1) {
        const QString oldest = m_order.takeFirst();
        m_bytes -= m_results.take(oldest).data.size();
    }
}

void FontConversion::cancelRunning() { ++m_epoch; }

void FontConversion::clear()
{
    std::lock_guard guard(m_lock);
    m_results.clear();
    m_order.clear();
    m_bytes = 0;
}
