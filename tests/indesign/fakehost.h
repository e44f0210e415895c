/*
 * Keeps the host's state in plain public members that a test fills beforehand and inspects
 * afterwards, and answers the host interfaces straight from them. The session owns the font
 * manager and hands out a pointer to it, but it reports no front document, so a test passes its
 * document to the code itself. Changes to text go through one path: both apply methods call
 * `command`, which counts the attempt, may refuse it, and otherwise edits the stored runs.
 */
#pragma once

// A host in memory for the plug-in's logic: a font manager with a fixed font list and a
// document whose used fonts, families and runs a test sets.
#include "host/idhost.h"

#include <functional>
#include <map>
#include <set>

struct FakeFontMgr final : TPX::ID::IFontMgr
{
    std::map<std::string, TPX::ID::HostFont> fonts; // by PostScript name and full name
    std::vector<std::vector<std::string>> groups;
    // Makes the count promise one group more than there is: with two groups the count is 3 and
    // `fontGroup(2)` fails.
    bool brokenGroup = false;
    int rescans = 0;
    // Being a set, it holds an observer attached twice only once, and a single detach removes it.
    std::set<TPX::ID::IFontListObserver *> observers;

    void add(const std::string &family, const std::string &style, const std::string &psName)
    {
        // Keyed by PostScript name alone; a test that looks a font up by full name has to put that
        // entry into `fonts` itself. A repeated name replaces the earlier font.
        fonts[psName] = {family, style, psName};
    }
    // Moves only with a rescan, so two equal values mean that no rescan came between them.
    uint64_t stateValue() override { return uint64_t(rescans); }
    void rescan() override { ++rescans; }
    bool findFont(const std::string &name, TPX::ID::HostFont &font) override
    {
        const auto found = fonts.find(name);
        if (found == fonts.end())
            return false;
        font = found->second;
        return true;
    }
    int fontGroupCount() override { return int(groups.size()) + (brokenGroup ? 1 : 0); }
    bool fontGroup(int index, std::vector<std::string> &names) override
    {
        if (index >= int(groups.size()))
            return false;
        names = groups[std::size_t(index)];
        return true;
    }
    void attach(TPX::ID::IFontListObserver *observer) override { observers.insert(observer); }
    void detach(TPX::ID::IFontListObserver *observer) override { observers.erase(observer); }
};

struct FakeDocument final : TPX::ID::IDocument
{
    std::vector<TPX::ID::FontFamily> families; // uid = index + 1
    std::vector<TPX::ID::UsedFontEntry> missing, available;
    std::vector<TPX::ID::NamedFontEntry> named;
    std::vector<std::string> composites;
    // Left empty, it makes every composite font valid; otherwise it runs parallel to `composites`.
    std::vector<bool> compositeValid;
    std::vector<std::vector<TPX::ID::TextRun>> stories;
    int commands = 0; // the commands that ran
    int attempts = 0;
    int failing = -1; // the one command that fails, counted from 0 among all attempts

    uint32_t addFamily(const std::string &name, std::vector<TPX::ID::FontFamily::Style> styles)
    {
        families.push_back({name, std::move(styles)});
        return uint32_t(families.size());
    }
    std::string name() const override { return "fake"; }
    void rebuildUsedFonts() override {}
    std::vector<TPX::ID::UsedFontEntry> missingFontStyles() override { return missing; }
    std::vector<TPX::ID::UsedFontEntry> availableFontStyles() override { return available; }
    std::vector<TPX::ID::NamedFontEntry> namedFonts() override { return named; }
    bool family(uint32_t uid, TPX::ID::FontFamily &family) override
    {
        // Uid 0 stands for no family, which is why uids start at 1.
        if (uid == 0 || uid > families.size())
            return false;
        family = families[uid - 1];
        return true;
    }
    bool compositeFonts(std::vector<std::string> &names, std::vector<bool> &valid) override
    {
        names = composites;
        valid = compositeValid.empty() ? std::vector<bool>(composites.size(), true) : compositeValid;
        return true;
    }
    int storyCount() override { return int(stories.size()); }
    bool storyRuns(int story, std::vector<TPX::ID::TextRun> &runs) override
    {
        runs = stories[std::size_t(story)];
        return true;
    }
    uint32_t documentFamilyFor(const TPX::ID::HostFont &font) override
    {
        // Matches on the family name alone: a known family is returned even if it lacks the font's
        // style, and only an unknown name adds a family.
        for (std::size_t i = 0; i < families.size(); ++i)
            if (families[i].name == font.familyName)
                return uint32_t(i + 1);
        return addFamily(font.familyName, {{font.styleName, font.psName, 6}});
    }
    bool applyFontFamily(int story, int32_t start, int32_t end, uint32_t uid) override
    {
        return command(story, start, end, [&](TPX::ID::TextRun &run) { run.familyUID = uid; });
    }
    bool applyFontStyle(int story, int32_t start, int32_t end, const std::string &style) override
    {
        return command(story, start, end, [&](TPX::ID::TextRun &run) { run.styleName = style; });
    }
    template<typename Change> bool command(int story, int32_t start, int32_t end, Change change)
    {
        // Refused attempts count too. With `failing` at 1 the first command runs, the second is
        // refused and the third runs, leaving `attempts` at 3 and `commands` at 2.
        if (attempts++ == failing)
            return false;
        ++commands;
        int32_t position = 0;
        for (TPX::ID::TextRun &run : stories[std::size_t(story)]) {
            // Runs are never split here. With runs of 5 and 3 units, the range 5 to 8 changes the
            // second, while 0 to 8 changes nothing and still succeeds.
            if (position == start && position + run.length == end)
                change(run);
            position += run.length;
        }
        return true;
    }
};

struct FakeSession final : TPX::ID::ISession
{
    FakeFontMgr fonts;
    std::string application = "Adobe InDesign";
    std::vector<std::string> alerts;
    std::function<void()> onAlert;
    std::string applicationName() const override { return application; }
    TPX::ID::IFontMgr *fontManager() override { return &fonts; }
    TPX::ID::IDocument *frontDocument() override { return nullptr; }
    bool showAlert(AlertKind, const std::string &text) override
    {
        // Recorded before the callback, so `onAlert` already finds the text in `alerts`.
        alerts.push_back(text);
        if (onAlert)
            onAlert();
        return true;
    }
};
