// Gives FakeApplication its meta-object once for the test program.
#include "fakeapplication.h"
