#pragma once

#include "inspect/featureselector.h"

#include <QWidget>

class QAbstractButton;

// One feature type's selectors as buttons under the type's name: radio buttons for an
// exclusive type, check boxes otherwise. The choice lives in the group (and the owner's
// preferences map); `featuresChanged` tells the owner after each click.
class OpenTypeFeatureView : public QWidget
{
    Q_OBJECT

public:
    OpenTypeFeatureView(const OpenTypeFeatureGroup &group, QWidget *parent = nullptr);
    const OpenTypeFeatureGroup &group() const { return m_group; }
    QList<QAbstractButton *> buttons() const { return m_buttons; }
    void selectAll();
    void deselectAll();

signals:
    void featuresChanged();

private:
    void showGroup();
    OpenTypeFeatureGroup m_group;
    QList<QAbstractButton *> m_buttons;
};
