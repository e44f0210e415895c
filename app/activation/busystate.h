#pragma once

#include <functional>

// The busy indicator of activations: the engine reports work starting and ending, and the
// application, which shows the indicator, listens. Nothing is shown while nobody listens.
namespace ActivationBusyState {
void setListener(std::function<void(bool busy)> listener);
void report(bool busy);
} // namespace ActivationBusyState
