#pragma once

#include "library/librarytypes.h"
#include "print/textengine.h"

#include <QObject>
#include <QString>

#include <memory>

// The drawing face of the face a window shows, without holding the main thread on a
// conversion: at once when it is cached or needs none, else made on a worker and announced by
// `finished`. Only the latest request counts; an older one that ends later is dropped.
class FaceRequest : public QObject
{
    Q_OBJECT
public:
    enum class State { None, Ready, Converting, Failed };

    explicit FaceRequest(QObject *parent = nullptr);
    ~FaceRequest() override;

    // The face now; null while it is converted (`finished` follows) or when it cannot be had.
    TextEngine::FacePtr request(const FontPtr &font);
    State state() const { return m_state; }
    // What the user is told: the conversion under way, or why there is no face.
    QString message() const { return m_message; }
    FontPtr font() const { return m_font; }
    TextEngine::FacePtr face() const { return m_face; }

signals:
    // The conversion of the latest request ended: the state is Ready or Failed.
    void finished();

private:
    // State and message once the load has ended; `error` is the conversion's own word.
    void settle(const QString &convertedPath, const QString &error);
    void conversionEnded(const FontPtr &font, quint64 generation, const QString &error);

    FontPtr m_font;
    TextEngine::FacePtr m_face;
    State m_state = State::None;
    QString m_message;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive;
};
