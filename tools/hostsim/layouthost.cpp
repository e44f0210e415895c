// The page-layout host: loads the plug-in, opens an IDML package as its document, sends the
// document-opened signal and answers the plug-in's dialogs from a script.
//
//   typarium-hostsim --host indesign [--plugin LIBRARY | --installed] [--host-version NAME]
//                    [--application-name NAME]
//                    [--launch PROGRAM [ARGUMENT...] --] [--wait MILLISECONDS]
//                    [--answer "DIALOG: ACTION..."]... [--action ID] [DOCUMENT.idml]
//
// Each --answer serves the next dialog of that name (fonts, waiting, replacer), its actions
// in order (also about and alert, the plug-in's message boxes): select=ROW[,ROW...] (rows of
// the fonts tree), expand=ROW[,ROW...] (open rows of the fonts tree), pick=NAME (a replacer row),
// press=BUTTON (a button's object name), ok, cancel, wait (let it close by itself),
// pause=MILLISECONDS (hold the next action), rows (print the fonts tree as it stands and how
// its rows are drawn). A dialog without an answer is cancelled after --wait, as is one that
// stays open longer.
// --host-version plays one of the page-layout hosts (InDesign or InCopy, see hostversions.h);
// --installed loads the plug-in installed in its plug-in folder instead of the build's.
#include "layouthost.h"

#include "host/idhost.h"
#include "hostversions.h"
#include "idmldocument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>

#include <dlfcn.h>

namespace {

using namespace TPX::ID;

class SimulatedSession final : public ISession
{
public:
    std::string applicationName() const override { return m_applicationName; }
    IFontMgr *fontManager() override { return m_fonts.get(); }
    IDocument *frontDocument() override { return m_document; }
    std::vector<std::string> launchCommand() const override { return m_launch; }
    bool showAlert(AlertKind kind, const std::string &text) override
    {
        std::cout << (kind == AlertKind::Error ? "error alert: " : "alert: ") << text << std::endl;
        return true;
    }

    std::string m_applicationName = "Adobe InDesign";
    std::unique_ptr<HostSim::FontconfigFontMgr> m_fonts = std::make_unique<HostSim::FontconfigFontMgr>();
    IDocument *m_document = nullptr;
    std::vector<std::string> m_launch;
};

QString dialogKind(const QString &objectName)
{
    if (objectName == QLatin1String("TypariumFontsDialog"))
        return QStringLiteral("fonts");
    if (objectName == QLatin1String("TypariumWaitingDialog"))
        return QStringLiteral("waiting");
    if (objectName == QLatin1String("TypariumReplacerDialog"))
        return QStringLiteral("replacer");
    if (objectName == QLatin1String("TypariumAboutBox"))
        return QStringLiteral("about");
    if (objectName == QLatin1String("TypariumAlert"))
        return QStringLiteral("alert");
    return objectName;
}

// Whether any pixel of the rectangle is (about) the colour.
bool showsColour(const QImage &image, const QRect &rect, const QColor &colour)
{
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 40)
                return true;
        }
    return false;
}

// The tree's rows; with `drawn`, also each row's height on screen, its status colour and
// whether that colour is among the status cell's pixels, and each candidate's lines and height.
void printFontsTree(QDialog *dialog, bool drawn = false)
{
    auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("fontTree"));
    if (!tree)
        return;
    QImage image;
    if (drawn) {
        image = QImage(tree->viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        tree->viewport()->render(&image);
    }
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        std::cout << "row: " << item->text(0).toStdString() << " | " << item->text(1).toStdString() << " | "
                  << item->text(2).toStdString() << " | " << item->text(3).toStdString() << std::endl;
        if (drawn) {
            const QColor status = item->foreground(3).color();
            const QRect cell = tree->visualRect(tree->indexFromItem(item, 3));
            std::cout << "drawn: " << item->text(0).toStdString() << " height=" << tree->visualItemRect(item).height()
                      << " status=" << status.name().toStdString()
                      << (showsColour(image, cell, status) ? " shown" : " not shown") << std::endl;
        }
        for (int c = 0; c < item->childCount(); ++c) {
            QTreeWidgetItem *candidate = item->child(c);
            std::cout << "  candidate: " << candidate->text(0).simplified().toStdString() << std::endl;
            if (drawn)
                std::cout << "drawn:   candidate lines=" << candidate->text(0).split(QLatin1Char('\n')).size()
                          << " height=" << tree->visualItemRect(candidate).height() << std::endl;
        }
    }
}

// Answers the plug-in's modal dialogs as a user would, from the script.
class DialogScript : public QObject
{
public:
    DialogScript(const QStringList &answers, int waitMilliseconds) : m_wait(waitMilliseconds)
    {
        for (const QString &answer : answers)
            m_answers.push_back(answer);
        m_poll.setInterval(50);
        connect(&m_poll, &QTimer::timeout, this, &DialogScript::poll);
        m_poll.start();
        qApp->installEventFilter(this);
    }

private:
    struct Seen
    {
        QPointer<QDialog> dialog;
        QStringList pending;
        QElapsedTimer opened;
        qint64 resumeAt = 0; // a pause's end
    };

    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // Offscreen, the modal widget may not count as active yet: take the newest visible dialog.
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *candidate = qobject_cast<QDialog *>(widget); candidate && candidate->isVisible())
                    dialog = candidate;
        }
        if (!dialog)
            return;
        Seen *seen = find(dialog);
        if (!seen) {
            notice(dialog);
            return; // the dialog settles before it is answered
        }
        if (!seen->pending.isEmpty() && seen->pending.front() != QLatin1String("wait")) {
            if (QDateTime::currentMSecsSinceEpoch() < seen->resumeAt)
                return;
            act(*seen, dialog, seen->pending.takeFirst());
            return;
        }
        if (seen->opened.hasExpired(m_wait)) {
            std::cout << "timeout: " << dialogKind(dialog->objectName()).toStdString() << std::endl;
            seen->opened.start();
            dialog->reject();
        }
    }

    // A dialog is noticed when it shows, not at the next poll: one that closes on its own at
    // once (the fonts came before it showed) is still seen and its result printed.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(object); dialog && dialog->isWindow() && !find(dialog))
                notice(dialog);
        return QObject::eventFilter(object, event);
    }

    Seen *find(QDialog *dialog)
    {
        for (Seen &entry : m_seen)
            if (entry.dialog == dialog)
                return &entry;
        return nullptr;
    }

    void notice(QDialog *dialog)
    {
        m_seen.push_back({dialog, {}, {}, 0});
        Seen *seen = &m_seen.back();
        seen->opened.start();
        const QString kind = dialogKind(dialog->objectName());
        std::cout << "dialog: " << kind.toStdString() << std::endl;
        const QPointer<QDialog> watched(dialog);
        connect(dialog, &QDialog::finished, this, [kind, watched](int result) {
            QString status;
            if (watched)
                if (auto *label = watched->findChild<QLabel *>(QStringLiteral("status")))
                    status = label->text();
            std::cout << "closed: " << kind.toStdString() << " result=" << result
                      << (status.isEmpty() ? std::string() : " status=" + status.toStdString()) << std::endl;
        });
        if (kind == QLatin1String("fonts"))
            printFontsTree(dialog);
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            std::cout << "text: " << box->text().toStdString() << std::endl;
        if (!m_answers.empty() && m_answers.front().section(QLatin1Char(':'), 0, 0).trimmed() == kind) {
            seen->pending = m_answers.front().section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            m_answers.pop_front();
        }
    }

    void act(Seen &seen, QDialog *dialog, const QString &action)
    {
        std::cout << "answer: " << action.toStdString() << std::endl;
        const QString name = action.section(QLatin1Char('='), 0, 0);
        const QString value = action.section(QLatin1Char('='), 1);
        // A press may open a modal dialog: it runs from the event loop, so that this script's
        // timer keeps answering meanwhile.
        if (name == QLatin1String("pause")) {
            seen.resumeAt = QDateTime::currentMSecsSinceEpoch() + value.toLongLong();
        } else if (name == QLatin1String("rows")) {
            printFontsTree(dialog, true);
        } else if (name == QLatin1String("ok") || name == QLatin1String("cancel")) {
            auto *button = dialog->findChild<QAbstractButton *>(name + QStringLiteral("Button"));
            if (auto *box = qobject_cast<QMessageBox *>(dialog); box && !button)
                button = box->button(name == QLatin1String("ok") ? QMessageBox::Ok : QMessageBox::Cancel);
            if (button)
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        } else if (name == QLatin1String("press")) {
            if (auto *button = dialog->findChild<QAbstractButton *>(value))
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        } else if (name == QLatin1String("select")) {
            if (auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("fontTree"))) {
                tree->clearSelection();
                for (const QString &row : value.split(QLatin1Char(',')))
                    if (QTreeWidgetItem *item = tree->topLevelItem(row.toInt()))
                        item->setSelected(true);
            }
        } else if (name == QLatin1String("expand")) {
            if (auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("fontTree")))
                for (const QString &row : value.split(QLatin1Char(',')))
                    if (QTreeWidgetItem *item = tree->topLevelItem(row.toInt()))
                        tree->expandItem(item);
        } else if (name == QLatin1String("pick")) {
            if (auto *list = dialog->findChild<QListWidget *>(QStringLiteral("fontList"))) {
                const QList<QListWidgetItem *> found = list->findItems(value, Qt::MatchExactly);
                if (!found.isEmpty())
                    list->setCurrentItem(found.first(), QItemSelectionModel::ClearAndSelect);
            }
        }
    }

    std::deque<QString> m_answers;
    std::deque<Seen> m_seen;
    QTimer m_poll;
    int m_wait;
};

int usage()
{
    std::cerr << "usage: typarium-hostsim --host indesign [--plugin LIBRARY | --installed] [--host-version NAME]"
                 " [--application-name NAME]"
                 " [--launch PROGRAM [ARGUMENT...] --] [--wait MILLISECONDS] [--answer TEXT]..."
                 " [--action ID] [DOCUMENT.idml]\n";
    return 2;
}

} // namespace

int runLayoutHost(int argc, char **argv)
{
    std::string plugin;
    std::string versionName;
    bool installed = false;
    bool named = false;
    QString document;
    QStringList answers;
    int waitMilliseconds = 3000;
    int action = 0;
    auto session = std::make_unique<SimulatedSession>();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--plugin" && hasValue) {
            plugin = argv[++i];
        } else if (argument == "--installed") {
            installed = true;
        } else if (argument == "--host-version" && hasValue) {
            versionName = argv[++i];
        } else if (argument == "--application-name" && hasValue) {
            session->m_applicationName = argv[++i];
            named = true;
        } else if (argument == "--wait" && hasValue) {
            waitMilliseconds = std::atoi(argv[++i]);
        } else if (argument == "--answer" && hasValue) {
            answers.append(QString::fromLocal8Bit(argv[++i]));
        } else if (argument == "--action" && hasValue) {
            action = int(std::strtol(argv[++i], nullptr, 0));
        } else if (argument == "--launch") {
            while (++i < argc && std::strcmp(argv[i], "--") != 0)
                session->m_launch.push_back(argv[i]);
        } else if (!argument.empty() && argument[0] != '-' && document.isEmpty()) {
            document = QString::fromLocal8Bit(argv[i]);
        } else {
            return usage();
        }
    }
    if ((document.isEmpty() && action == 0) || (installed && !plugin.empty()))
        return usage();
    const HostSim::HostVersion *version = HostSim::chooseHost("indesign", versionName, false);
    if (!version)
        return usage();
    HostSim::becomeHost(*version);
    if (!versionName.empty() && !named)
        session->m_applicationName = version->name;
    std::cout << "host: " << version->name << std::endl;
    if (installed) {
        const std::vector<std::string> plugins = HostSim::installedPlugins(*version);
        if (plugins.empty()) {
            std::cerr << "typarium-hostsim: no plug-in is installed in " << HostSim::pluginsFolder(*version) << "\n";
            return 1;
        }
        plugin = plugins.front();
    } else if (plugin.empty()) {
        plugin = TYPARIUM_LAYOUT_PLUGIN;
    }

    // The host's own windows: the plug-in's dialogs show in them.
    int qtArgc = 1;
    char name[] = "typarium-hostsim";
    char *qtArgv[] = {name, nullptr};
    QApplication application(qtArgc, qtArgv);

    std::unique_ptr<HostSim::IdmlDocument> opened;
    if (!document.isEmpty()) {
        QString error;
        opened = HostSim::IdmlDocument::open(document, session->fontManager(), &error);
        if (!opened) {
            std::cerr << "typarium-hostsim: " << document.toStdString() << " cannot be opened: "
                      << error.toStdString() << "\n";
            return 1;
        }
        session->m_document = opened.get();
    }

    void *library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "typarium-hostsim: cannot load " << plugin << ": " << dlerror() << "\n";
        return 1;
    }
    const auto create = reinterpret_cast<CreateFunction>(dlsym(library, kCreateSymbol));
    IPlugin *instance = create ? create(session.get(), kInterfaceVersion) : nullptr;
    if (!instance) {
        std::cerr << "typarium-hostsim: " << plugin << " is not a plug-in of this host\n";
        return 1;
    }

    DialogScript script(answers, waitMilliseconds);
    if (opened) {
        std::cout << "document: " << opened->name() << std::endl;
        // Like the real hosts, the simulator notices on its own when the system's fonts
        // change (fontconfig's files and folders), a moment later.
        auto *watch = new QTimer(&application);
        QObject::connect(watch, &QTimer::timeout, [&session] {
            if (!FcConfigUptoDate(nullptr))
                session->m_fonts->rescan();
        });
        watch->start(300);
        // The host signals every registered service; only the document-opened one acts.
        for (int service : instance->serviceIDs())
            instance->respond(service, opened.get());
    }
    if (action != 0)
        instance->doAction(action);

    if (opened) {
        opened->rebuildUsedFonts();
        std::cout << "host font changes: " << session->m_fonts->changesSeen() << std::endl;
        std::cout << "commands: " << opened->commandsRun() << std::endl;
        for (const std::string &line : opened->commandLog())
            std::cout << "command: " << line << std::endl;
        for (const std::string &line : opened->describeRuns())
            std::cout << "run: " << line << std::endl;
        std::cout << "missing:";
        TPX::ID::FontFamily family;
        for (const UsedFontEntry &entry : opened->missingFontStyles())
            if (opened->family(entry.familyUID, family))
                for (const auto &style : family.styles)
                    if (style.name == entry.styleName)
                        std::cout << ' ' << style.psName;
        for (const NamedFontEntry &entry : opened->namedFonts())
            if (entry.missing)
                std::cout << ' ' << entry.fontName;
        std::cout << std::endl;
    }
    delete instance;
    // The plug-in stays loaded: its bus connection may still be referenced by libdbus.
    return 0;
}
