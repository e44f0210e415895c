#pragma once

#include <QUrl>

#include <functional>

class QWidget;
class StoreWebPageView;

// Lets the store show its web pages with the web engine.
namespace StoreWebPageEngine {
void install();
// A page view made with the engine; null where the engine cannot start in this process.
StoreWebPageView *create(QWidget *parent, std::function<bool(const QUrl &)> isStoreAddress);
}
