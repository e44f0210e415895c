/*
 * Looks texts up through Qt's translator, with the table as context.
 */
#include "additions/localization.h"

#include <QCoreApplication>

QString localizedString(const char *english, const char *table)
{
    return QCoreApplication::translate(table ? table : "Localizable", english);
}
