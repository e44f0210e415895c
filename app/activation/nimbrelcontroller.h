#pragma once

#include <QString>

// The link to the font-streaming application: which font files belong to it.
class NimbrelController
{
public:
    static NimbrelController &sharedController();

    // True for a hidden file in the streaming application's hidden folder, and for every file
    // in its folder of fonts from other sources.
    bool isNimbrelPath(const QString &path) const;

    const QString &nimbrelBasePath() const { return _nimbrelBasePath; }
    const QString &nimbrelThirdPartyBasePath() const { return _nimbrelThirdPartyBasePath; }

private:
    NimbrelController();

    QString _nimbrelBasePath;
    QString _nimbrelThirdPartyBasePath;
};
