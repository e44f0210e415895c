#pragma once

#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QVariant>

#include <functional>

// An operation for a thread pool that calls one function of a target with the operation
// itself, from which the target reads userInfo. The target is held weakly: when it is gone
// by the time the operation runs, or was never given, running does nothing. Whoever owns
// the target waits for its operations (QThreadPool::waitForDone) before destroying it, as
// the call itself runs unguarded on the pool's thread.
class VLOperation : public QRunnable
{
public:
    using Selector = std::function<void(QObject *target, VLOperation *operation)>;

    VLOperation(QObject *target, Selector selector, const QVariant &userInfo);

    // A member function of the target's class taking the operation.
    template <class T>
    static VLOperation *operationWithTarget(T *target, void (T::*selector)(VLOperation *),
                                            const QVariant &userInfo)
    {
        return new VLOperation(target, selectorFor(selector), userInfo);
    }

    template <class T>
    static Selector selectorFor(void (T::*selector)(VLOperation *))
    {
        return [selector](QObject *target, VLOperation *operation) {
            (static_cast<T *>(target)->*selector)(operation);
        };
    }

    QObject *target() const { return m_target.data(); }
    void setTarget(QObject *target) { m_target = target; }
    const Selector &selector() const { return m_selector; }
    void setSelector(Selector selector) { m_selector = std::move(selector); }
    QVariant userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariant &userInfo) { m_userInfo = userInfo; }

    void run() override;

private:
    QPointer<QObject> m_target;
    Selector m_selector;
    QVariant m_userInfo;
};
