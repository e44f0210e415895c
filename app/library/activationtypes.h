#pragma once

#include "library/librarytypes.h"
#include "platform/fontmanager.h"

#include <QList>

#include <unordered_set>

// The collections the model's activation steps fill for the engine: the containers whose
// files are to be registered or unregistered, the faces whose enabled state changed, and the
// single faces to enable or disable in files that stay registered.
using FontContainerSet = std::unordered_set<FontContainerPtr>;
using FontSet = std::unordered_set<FontPtr>;
using FontDescriptorList = QList<FontFileDescriptor>;
