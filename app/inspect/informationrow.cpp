#include "inspect/informationrow.h"

#include "additions/stringadditions.h"
#include "library/font.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) { return QCoreApplication::translate("InformationRow", text); }
} // namespace

QVariantMap InformationRow::content(const QString &title, const QVariant &value)
{
    QVariantMap map{{QStringLiteral("title"), title}};
    if (value.isValid())
        map.insert(QStringLiteral("content"), value);
    return map;
}

QString InformationRow::placeholderText() { return tr("None - Click here to change"); }

InformationRow::Kind InformationRow::kindForTitle(const QString &title)
{
    if (title == tr("Rating"))
        return Kind::Rating;
    if (title == tr("Label"))
        return Kind::Label;
    if (title == tr("Licenses"))
        return Kind::Licence;
    if (title == tr("Comment"))
        return Kind::Comment;
    return Kind::Text;
}

void InformationRow::setContent(const QVariantMap &content)
{
    m_content = content;
    const Kind kind = kindForTitle(title());
    if (kind != Kind::Text)
        m_kind = kind;
}

void InformationRow::setString(const QString &value)
{
    QVariantMap changed = m_content;
    changed.insert(QStringLiteral("content"), value);
    setContent(changed);
}

QString InformationRow::text() const
{
    return m_content.value(QStringLiteral("content")).toString();
}

QString InformationRow::sizingText() const
{
    const QString shown = text();
    return shown.isEmpty() ? placeholderText() : shown;
}

int InformationRow::rating() const
{
    return m_content.value(QStringLiteral("content")).toInt();
}

int InformationRow::labelColorID() const
{
    return m_content.value(QStringLiteral("content")).toInt();
}

QString InformationRow::keyAndValue() const
{
    QString line = title() + QStringLiteral(": ");
    switch (m_kind) {
    case Kind::Rating: {
        const int stars = rating();
        line += QStringLiteral("%1 %2").arg(stars).arg(stars == 1 ? tr("Star") : tr("Stars"));
        break;
    }
    case Kind::Label:
        line += colorNameForLabelColorID(labelColorID());
        break;
    case Kind::Licence:
        line += QString::number(m_content.value(QStringLiteral("content")).toInt());
        break;
    case Kind::Text:
    case Kind::Comment:
        if (text() != placeholderText())
            line += text();
        break;
    }
    return line;
}

QList<InformationRow> summaryRowsForFont(const Font &font)
{
    QList<InformationRow> rows;
    const QString notAvailable = tr("Not Available");
    const auto always = [&](const char *title, const QString &value) {
        rows.append(InformationRow(
            InformationRow::content(tr(title), value.isEmpty() ? notAvailable : value)));
    };
    const auto unlessEmpty = [&](const char *title, const QString &value) {
        if (!value.isEmpty())
            rows.append(InformationRow(InformationRow::content(tr(title), value)));
    };
    always("Name", font.fullName());
    always("Family Name", font.family());
    always("PostScript Name", font.psName());
    always("Style", font.style());
    unlessEmpty("Unique Name", font.uniqueName());
    rows.append(InformationRow(InformationRow::content(tr("Format"), font.formatNameShort())));
    rows.append(InformationRow(InformationRow::content(tr("Format (detailed)"), font.formatName())));
    unlessEmpty("Path", font.path());
    unlessEmpty("Version", font.version());
    unlessEmpty("Copyright", font.copyright());
    unlessEmpty("Description", font.description_());
    unlessEmpty("Designer", font.designer());
    unlessEmpty("Manufacturer", font.manufacturer());
    unlessEmpty("Trademark", font.trademark());
    unlessEmpty("Vendor", font.vendorName());
    unlessEmpty("Languages", font.supportedLanguagesAsString());
    if (!font.isOnServer()) {
        rows.append(InformationRow(
            InformationRow::content(tr("Activated"), QString::number(font.activationCount()))));
    }
    rows.append(InformationRow(InformationRow::content(
        font.isOnServer() ? tr("Download Date") : tr("Import Date"), font.importDateAsString())));
    return rows;
}
