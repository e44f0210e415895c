#pragma once

#include <cstddef>
#include <string>

namespace TPX::Photoshop::Legacy {

// The legacy plug-in's texts by number, in the host's language.
class TPXLanguageMgr
{
public:
    static constexpr int kEnglish = 17000;
    static constexpr int kGerman = 18000;
    static constexpr int kFrench = 19000;

    enum Number {
        InLibrary = 1, NotInLibrary = 2, NotFound = 3, Info = 5, Buy = 6, Replace = 7, ActivateAll = 8,
        Ok = 9, Cancel = 10, NameHeader = 11, StyleHeader = 12, TechnologyHeader = 13, StateHeader = 14,
        Replaced = 15, Multiple = 16, Activate = 17
    };

    // The process's manager, made on first use with the host's locale.
    static TPXLanguageMgr &getLanguageMgr(const std::string &hostLocale = "en_US");
    // Dropped when the plug-in unloads.
    static void release();
    // Whether a plug-in instance exists: without one every text is empty.
    static void setPluginPresent(bool present);

    explicit TPXLanguageMgr(const std::string &hostLocale);
    std::string getString(int number) const;
    static int baseIdFor(const std::string &hostLocale);

    int baseId;
};

} // namespace TPX::Photoshop::Legacy

namespace Korvel {

// The support library's logger: every line to standard error.
class Logger
{
public:
    Logger(std::string name, bool flag) : m_name(std::move(name)), m_flag(flag) {}
    virtual ~Logger() = default;
    void setLogLevel(int) {}
    bool isVisible(int) const { return true; }
    void flush() {}
    void log(int level, const std::string &component, const std::string &message);
    // The bytes as lines of `bytesPerLine`: offset, bytes in groups of four, characters.
    void hexdump(int level, const void *data, size_t length, size_t bytesPerLine);
    // The hex dump's lines without logging them.
    static std::string hexdumpText(const void *data, size_t length, size_t bytesPerLine);
    static const std::string &getDateTime();

private:
    std::string m_name;
    bool m_flag;
};

} // namespace Korvel
