#pragma once

// Makes the shared engine, font request controller and streaming controller the ones the
// library's objects and the sets ask. The application does it first at start; programs and
// tests that use the library without the application do it themselves.
namespace SharedEngine {
void install();
}
