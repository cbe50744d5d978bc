// The window's roles for screen readers, given through an interface factory of the program's,
// which Qt asks before its own (the factory installed last is asked first).
#include "Accessible.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QLibraryInfo>
#include <QPointer>

namespace {

// A notification of the window's that exists only for screen readers: it is no child of the
// window (nothing lists or reviews it), names the window its parent, and is announced by the
// event that shows it.
class TAnnouncement final : public QAccessibleInterface {
public:
    explicit TAnnouncement(QWidget &window) : owner(&window) {}

    void Say(const QString &said) {
        message = said;
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    bool isValid() const override { return !owner.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return owner ? owner->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override {
        return owner ? QAccessible::queryAccessibleInterface(owner) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? message : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }

private:
    QPointer<QWidget> owner;
    QString message;
};

// The window's child that holds its notification's place among Qt's interfaces, and gives it up
// with the window.
class TAnnouncer final : public QObject {
public:
    explicit TAnnouncer(QWidget &window)
        : QObject(&window), announcement(new TAnnouncement(window)),
          id(QAccessible::registerAccessibleInterface(announcement)) {
        setObjectName(Name());
    }
    ~TAnnouncer() override { QAccessible::deleteAccessibleInterface(id); }
    TAnnouncer(const TAnnouncer &) = delete;
    TAnnouncer &operator=(const TAnnouncer &) = delete;

    static QString Name() { return QStringLiteral("vorbik-announcer"); }
    TAnnouncement &Announcement() const { return *announcement; }

private:
    TAnnouncement *announcement;
    QAccessible::Id id;
};

// Qt exposes a plain top-level widget as a filler and a plain frame as a frame, where Orca takes
// the first frame above the focus for its window. See docs/workarounds.md, entry A9.
QAccessibleInterface *WindowRoles(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The game's window: announced by its name when it is activated, and the window that a
    // control's focus is heard in.
    if (className == QLatin1String("TFormVorbik") && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    // The board: a picture of the cells, which a screen reader names an image and describes, in
    // place of Qt's filler, a role for what only lays others out.
    if (className == QLatin1String("TImage"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    // A frame that is nothing else (QLabel and the other frames' own classes are asked first):
    // a pane, whatever bevel it draws.
    if (className == QLatin1String("QFrame"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    return nullptr;
}

} // namespace

void ExposeWindowRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(WindowRoles);
        return true;
    }();
    (void)installed;
}

void AnnounceNewNameWhereQtLosesIt(QWidget &window) {
    // Qt 6.4 sends the changed object in the name's place, and Orca 43 then says nothing; from
    // Qt 6.8 on the name change itself is heard. See docs/workarounds.md, entry A12.
    if (QLibraryInfo::version() >= QVersionNumber(6, 8))
        return;
    auto *announcer = static_cast<TAnnouncer *>(
        window.findChild<QObject *>(TAnnouncer::Name(), Qt::FindDirectChildrenOnly));
    if (!announcer)
        announcer = new TAnnouncer(window);
    announcer->Announcement().Say(window.accessibleName());
}
