#pragma once

#include "inspect/previewconfiguration.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace TextEngine { class Face; }

// The selectors of one font-feature type as a group of choices: one of them (exclusive
// types) or any of them (check boxes). The choice is kept in the owner's preferences map
// ("radio_%d", "check_%d_%d") and given out as feature settings for drawing and as
// `OpenTypeFeaturePair` texts ("type=selector") for smart-set rules.
class OpenTypeFeatureGroup
{
public:
    struct Selector
    {
        int selector = 0;
        QString name;
        // Absent: not stated (exclusive groups then know the neutral choices).
        std::optional<bool> isDefault;
    };
    struct Option
    {
        int selector = 0;
        QString title;
        bool isDefault = false;
        bool on = false;
    };

    // Null when the type is 0, has no name (nor a fallback) or no selectors.
    static std::optional<OpenTypeFeatureGroup> make(int type, const QString &fallbackName,
                                                    const QList<Selector> &selectors,
                                                    bool exclusive, int selectAllSelector,
                                                    int selectNoneSelector,
                                                    QVariantMap *preferences);
    // The groups of every AAT feature type a face's `feat` table lists.
    static QList<OpenTypeFeatureGroup> groupsForFace(const TextEngine::Face &face,
                                                     QVariantMap *preferences);

    int type() const { return m_type; }
    bool isExclusive() const { return m_exclusive; }
    QString name() const { return m_name; }
    const QList<Option> &options() const { return m_options; }

    // Choosing from the user: recorded in the preferences.
    void setOn(int selector, bool on);
    void selectAll();
    void deselectAll();
    void loadFromSmartSetPairs(const QStringList &pairs);

    QList<FeatureSelection> opentypeFeatureAsCoreTextArray() const;
    QStringList opentypeFeatureAsSmartSetPairs() const;

    static QString nameForTypeIdentifier(int type);
    static QString nameForTypeSelector(int selector, int type);
    // The selector that switches a check-box feature off; -1 for a type without one, -2 for
    // an unknown selector of such a type.
    static int offSelector(int type, int selector);

private:
    void record();
    void setOnWithoutRecording(int selector, bool on);
    int m_type = 0;
    bool m_exclusive = false;
    int m_selectAllSelector = 0;
    int m_selectNoneSelector = 0;
    QString m_name;
    QList<Option> m_options;
    QVariantMap *m_preferences = nullptr;
};
