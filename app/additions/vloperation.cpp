#include "additions/vloperation.h"

VLOperation::VLOperation(QObject *target, Selector selector, const QVariant &userInfo)
    : m_target(target), m_selector(std::move(selector)), m_userInfo(userInfo)
{
}

void VLOperation::run()
{
    QObject *target = m_target.data();
    if (!target || !m_selector)
        return;
    m_selector(target, this);
}
