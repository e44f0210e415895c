#include "additions/textencodings.h"

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

const char *iconvName(int codePage)
{
    switch (codePage) {
    case 1250: return "CP1250";
    case 1252: return "CP1252";
    default: return nullptr;
    }
}

class Iconv
{
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the input; on a unit that cannot be converted, appends the replacement,
    // skips skipUnit bytes of input and goes on.
    bool run(const QByteArray &input, QByteArray &output, const QByteArray &replacement,
             size_t skipUnit)
    {
        bool clean = true;
        char *in = const_cast<char *>(input.constData());
        size_t inLeft = size_t(input.size());
        char buffer[1024];
        while (inLeft > 0) {
            char *out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(m_cd, &in, &inLeft, &out, &outLeft);
            output.append(buffer, qsizetype(out - buffer));
            if (rc != size_t(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ, or EINVAL for a cut sequence at the end.
            clean = false;
            output.append(replacement);
            const size_t skip = std::min(skipUnit, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return clean;
    }

private:
    iconv_t m_cd;
};

} // namespace

namespace TextEncodings {

QString decodeCodePage(const QByteArray &bytes, int codePage, bool *ok)
{
    const char *name = iconvName(codePage);
    Iconv cd("UTF-8", name ? name : "");
    if (!name || !cd.valid()) {
        if (ok)
            *ok = false;
        return QString();
    }
    QByteArray utf8;
    const bool clean = cd.run(bytes, utf8, QByteArrayLiteral("\xEF\xBF\xBD"), 1);
    if (ok)
        *ok = clean;
    QString text = QString::fromUtf8(utf8);
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

QByteArray encodeCodePage(const QString &text, int codePage, bool *ok)
{
    const char *name = iconvName(codePage);
    Iconv cd(name ? name : "", Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-32LE" : "UTF-32BE");
    if (!name || !cd.valid()) {
        if (ok)
            *ok = false;
        return QByteArray();
    }
    // UTF-32 so that a character that cannot be written is skipped whole.
    const QList<uint> units = text.toUcs4();
    const QByteArray input(reinterpret_cast<const char *>(units.constData()),
                           units.size() * qsizetype(sizeof(uint)));
    QByteArray bytes("");
    const bool clean = cd.run(input, bytes, QByteArrayLiteral("?"), 4);
    if (ok)
        *ok = clean;
    return bytes;
}

} // namespace TextEncodings
