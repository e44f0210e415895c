#pragma once

#include <QColor>
#include <QString>

class UserDefaults;

// The values that fill the date placeholders of preview texts: the day the application
// started and the time zone.
struct PreviewPlaceholderValues
{
    QString day;
    QString date;
    QString month;
    QString timeZone;
    // The application's values.
    static PreviewPlaceholderValues current();
};

// The text settings of a large preview, stored in the preferences of its owner (the
// information windows' detailed preview, shared by all of them, or the slideshow), with the
// rules that tie them together. No widgets.
class DetailedPreviewSettings
{
public:
    enum LeadingType { LeadingPercent = 0, LeadingPoints = 1 };
    enum Owner { InfoWindow, Slideshow };

    explicit DetailedPreviewSettings(UserDefaults &defaults, Owner owner = InfoWindow);

    // Numeric character references resolved, then "<day>", "<date>", "<month>", "<fontname>"
    // and "<timezone>" replaced in that order, ignoring case.
    static QString expandedPreviewString(const QString &text, const QString &fullName,
                                         const PreviewPlaceholderValues &values);

    QColor textColor() const;
    void setTextColor(const QColor &color);
    // The stored colour, without opacity.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    // The colour the preview is drawn on: with opacity on, its alpha is the opacity.
    QColor effectiveBackgroundColor() const;
    bool opacityEnabled() const;
    void setOpacityEnabled(bool enabled);
    int opacity() const;
    // Clamped to 0–100; returns the stored value.
    int setOpacity(int percent);

    // One of alignment and justification is in force; the other reads -1.
    int alignment() const;
    // A stored justification of 3 reads as 0.
    int justification() const;
    void setAlignment(int tag);
    void setJustification(int tag);

    bool kerning() const;
    void setKerning(bool on);
    bool trackingEnabled() const;
    void setTrackingEnabled(bool on);
    int trackingValue() const;
    void setTrackingValue(int value);
    // The tracking the preview gets: the value when on, else 0.
    int effectiveTracking() const;
    // Tracking other than 0 turns kerning on for a face with pairs and locks the box.
    bool kerningLocked(bool faceHasKerning) const;

    int leadingType() const;
    void setLeadingType(int type);
    // Values below 1 become 100; returns the stored value.
    int setLeadingPercent(int percent);
    int leadingPercent() const;
    // The absolute value of the typed number; text that is no number gives 0 (automatic).
    double setLeadingPoints(const QString &typed);
    double setLeadingPoints(double points);
    double leadingPoints() const;
    // Points as shown: the localized "Auto" for 0.
    static QString leadingPointsText(double points);

    int fontSize() const;
    void setFontSize(int size);

private:
    QString key(const QString &name) const;
    QString kerningKey() const;
    UserDefaults &m_defaults;
    Owner m_owner;
};
