#pragma once

#include "activation/fontcontroller.h"
#include "library/fontcontainer.h"

// Activation while importing. Each container is prepared as it arrives, so that the model
// already counts it active when the next file of the same import is looked at: a second
// file with a PostScript name prepared before is left inactive. Registration happens once,
// for all prepared containers, at the end.
class ImportActivation
{
public:
    explicit ImportActivation(bool permanently) : m_permanently(permanently) {}

    // Prepares the container unless it is active or one of its PostScript names is.
    void prepare(FontController &engine, const FontContainerPtr &container);
    // Registers everything prepared with fontconfig in one step.
    void registerPrepared(FontController &engine);

private:
    bool m_permanently;
    FontContainerSet m_containers;
    FontPtrSet m_changedFonts;
    FontDescriptorList m_toEnable;
    FontDescriptorList m_toDisable;
};

// Takes removed containers away from every program, without database changes.
void deactivateRemovedContainers(const FontContainerList &containers);
