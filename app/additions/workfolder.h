#pragma once

#include <QString>

// A folder only this process knows, made inside `parent` so that moving a finished copy into
// place is a rename on one volume; removed with everything left in it when the object goes.
// `prefix` names it among the parent's entries (".<prefix>-XXXXXX").
class WorkFolder
{
public:
    WorkFolder(const QString &parent, const QString &prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // The full path of `name` inside the folder.
    QString path(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};
