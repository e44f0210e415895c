#pragma once

#include <QTranslator>

namespace TPX::Photoshop {

// The dialogs' texts in English, French and German, by the language of the system.
class PluginTranslator : public QTranslator
{
public:
    explicit PluginTranslator(const QString &language);
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
    // "english", "french" or "german" for a language code.
    static QString tableFor(const QString &language);

private:
    int m_column;
};

} // namespace TPX::Photoshop
