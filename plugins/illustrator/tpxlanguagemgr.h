#pragma once

#include <string>

namespace TPX::Illustrator {

class IIllustratorHost;

// The plug-in's texts in the host's language: one indexed string list per language, chosen
// from the host's locale once.
class TPXLanguageMgr
{
public:
    // `plugin` is the host through which the plug-in's resources are reached. With `reset`,
    // or a host while an instance exists, the instance is deleted; without `reset` an instance
    // is then made when none exists. Null after a reset.
    static TPXLanguageMgr *getLanguageMgr(IIllustratorHost *plugin, bool reset);
    // The text of the list in use by number; "strtable error" when there is none.
    std::string getString(int number) const;
    int baseId() const { return m_baseId; }

private:
    explicit TPXLanguageMgr(IIllustratorHost *plugin);
    int m_baseId = 17000;
    IIllustratorHost *m_plugin = nullptr;
};

} // namespace TPX::Illustrator
