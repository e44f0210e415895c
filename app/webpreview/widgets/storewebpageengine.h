#pragma once

// Lets the store show its web pages with the web engine.
namespace StoreWebPageEngine {
void install();
}
