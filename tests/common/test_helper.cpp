// Free helpers: reserved script names, dynamic properties seen by the style, zone colours.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QProxyStyle>
#include <QSet>
#include <QWidget>
#include <string>

#include "common/helper.h"

namespace {

// The whole string has to match, with case and blanks counted: "and" is reserved, "And" and "and "
// are not. The last entry is built with an explicit length of 4 so that it keeps its trailing null
// character. A comparison that stopped at the null would take it for "and" and fail here.
TEST(HelperIsLuaVariableNameUsed, MatchesReservedWordsExactly) {
    const struct {
        std::string name;
        bool used;
    } cases[] = {
        {"__VAR", true},
        {"and", true},
        {"break", true},
        {"do", true},
        {"else", true},
        {"elseif", true},
        {"end", true},
        {"false", true},
        {"for", true},
        {"function", true},
        {"if", true},
        {"in", true},
        {"local", true},
        {"nil", true},
        {"not", true},
        {"or", true},
        {"repeat", true},
        {"return", true},
        {"then", true},
        {"true", true},
        {"until", true},
        {"while", true},
        {"goto", true},
        {"__var", false},
        {"And", false},
        {"GOTO", false},
        {"and ", false},
        {" end", false},
        {"", false},
        {"__VAR1", false},
        {"_VAR", false},
        {"elif", false},
        {"self", false},
        {"print", false},
        {std::string("and\0", 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(helper::isLuaVariableNameUsed(c.name), c.used);
    }
}

// QMap returns its keys in ascending order, so the key list can be compared directly, whatever
// order the entries were inserted in.
TEST(HelperGetInitColorMap, HoldsExactlyTheFiveZoneColours) {
    const QMap<int, QColor> colors = helper::getInitColorMap();
    EXPECT_EQ(colors.keys(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(colors.value(0), QColor(0x4D, 0xA3, 0xFF));
    EXPECT_EQ(colors.value(1), QColor(0x2E, 0xCC, 0x71));
    EXPECT_EQ(colors.value(2), QColor(0xF5, 0xB0, 0x41));
    EXPECT_EQ(colors.value(3), QColor(0xFF, 0x6F, 0x61));
    EXPECT_EQ(colors.value(4), QColor(0x8E, 0x44, 0xAD));
    for (const QColor& color : colors) {
        EXPECT_TRUE(color.isValid());
        EXPECT_EQ(color.alpha(), 255);
    }
}

// Changes to a returned map, here an added key 5 and a new colour at 0, must not show up in the
// next call's result.
TEST(HelperGetInitColorMap, ReturnsANewMapEachTime) {
    QMap<int, QColor> first = helper::getInitColorMap();
    first.insert(5, Qt::black);
    first[0] = Qt::white;
    const QMap<int, QColor> second = helper::getInitColorMap();
    EXPECT_EQ(second.size(), 5);
    EXPECT_EQ(second.value(0), QColor("#4DA3FF"));
}

// Records unpolish and polish calls per widget.
class RecordingStyle : public QProxyStyle {
public:
    enum Call { Unpolish, Polish };
    // The call is noted before it is forwarded, so the list keeps the order of arrival while the
    // base class still does the real styling.
    void unpolish(QWidget* widget) override {
        calls.append({Unpolish, widget});
        QProxyStyle::unpolish(widget);
    }
    // Declaring this overload hides the base class's other overloads of the same name; the using
    // declarations below bring them back.
    void polish(QWidget* widget) override {
        calls.append({Polish, widget});
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    QList<QPair<Call, QWidget*>> calls;
};

// counts paint events of the widgets it watches
class PaintCounter : public QObject {
public:
    // Returning false lets the event go on to the widget, so watching does not change how it
    // paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
        }
        return false;
    }
    // A set, so several paints of one widget count as one entry.
    QSet<QObject*> painted;
};

// parent ─┬─ a ── a1
//         └─ b
struct WidgetTree {
    // A style set on a widget is not passed on to its children, so each of the four gets it
    // separately. Setup can leave records in the style, which is why the tests clear the calls
    // before the step they examine.
    WidgetTree() {
        for (QWidget* widget : all()) {
            widget->setStyle(&style);
        }
        parent.resize(200, 100);
        a.setGeometry(0, 0, 100, 50);
        a1.setGeometry(0, 0, 50, 25);
        b.setGeometry(100, 50, 100, 50);
    }
    QList<QWidget*> all() { return {&parent, &a, &a1, &b}; }

    // Declared first so that it is destroyed last: setStyle does not take ownership, and the
    // widgets point to the style until they are gone.
    RecordingStyle style;
    QWidget parent;
    // Children are declared after their parents and so destroyed before them. Each leaves its
    // parent's child list in time, and no parent tries to delete a member object.
    QWidget a{&parent};
    QWidget a1{&a};
    QWidget b{&parent};
};

TEST(HelperSetPropertyPlus, RefreshesOnlyTheWidgetWhenNotRecursive) {
    WidgetTree tree;
    // The first paint has to be over before the counter is installed, otherwise it could be
    // mistaken for the repaint that the property change causes.
    tree.parent.show();
    QApplication::processEvents();
    PaintCounter paints;
    tree.a.installEventFilter(&paints);
    tree.style.calls.clear();

    helper::setPropertyPlus("box_valid", true, &tree.a, false);

    EXPECT_EQ(tree.a.property("box_valid"), QVariant(true));
    // property() gives an invalid QVariant for a name that was not set, which shows that neither
    // the child nor the parent received it.
    EXPECT_FALSE(tree.a1.property("box_valid").isValid());
    EXPECT_FALSE(tree.parent.property("box_valid").isValid());
    using Calls = QList<QPair<RecordingStyle::Call, QWidget*>>;
    EXPECT_EQ(tree.style.calls,
              (Calls{{RecordingStyle::Unpolish, &tree.a}, {RecordingStyle::Polish, &tree.a}}));
    // Repainting goes through the event loop, so the events have to be processed before the
    // counter is read.
    QApplication::processEvents();
    EXPECT_TRUE(paints.painted.contains(&tree.a));
}

TEST(HelperSetPropertyPlus, RefreshesWidgetFirstThenDescendantsWhenRecursive) {
    WidgetTree tree;
    tree.style.calls.clear();

    helper::setPropertyPlus("type", "warn", &tree.parent, true);

    EXPECT_EQ(tree.parent.property("type"), QVariant("warn"));
    // Recursion refreshes the descendants' style but sets the property on the given widget alone.
    EXPECT_FALSE(tree.a.property("type").isValid());
    // Pairs of unpolish and polish, the widget's own first, then one per descendant.
    const auto& calls = tree.style.calls;
    // Four widgets with two calls each make 8. This has to be an assertion, as the loop below
    // reads entries i and i + 1.
    ASSERT_EQ(calls.size(), 8);
    QList<QWidget*> refreshed;
    for (int i = 0; i < calls.size(); i += 2) {
        EXPECT_EQ(calls[i].first, RecordingStyle::Unpolish);
        EXPECT_EQ(calls[i + 1].first, RecordingStyle::Polish);
        EXPECT_EQ(calls[i].second, calls[i + 1].second);
        refreshed.append(calls[i].second);
    }
    // The widget must come first, while its descendants are compared as a set because their order
    // is left open. Three different widgets in three places also rule out a repeat.
    EXPECT_EQ(refreshed.first(), &tree.parent);
    EXPECT_EQ(QSet<QWidget*>(refreshed.begin() + 1, refreshed.end()),
              (QSet<QWidget*>{&tree.a, &tree.a1, &tree.b}));
}

TEST(HelperSetPropertyPlus, MakesStyleSheetSelectorsTakeEffect) {
    // The first rule looks at the label's own property. The second looks at a property of an
    // ancestor, so setting it on box has to change the colour of inner.
    QWidget page;
    page.setStyleSheet(
        "QLabel[type=\"warn\"] { color: #ff0000; }"
        "QWidget[box_valid=\"false\"] QLabel { color: #0000ff; }");
    QLabel label("zone", &page);
    QWidget box(&page);
    QLabel inner("inner", &box);
    // Polishing applies the style sheet without showing the page, which gives the colours from
    // before the change. The two assertions make sure the later matches are not there from the
    // start.
    page.ensurePolished();
    label.ensurePolished();
    inner.ensurePolished();
    ASSERT_NE(label.palette().color(QPalette::WindowText), QColor("#ff0000"));
    ASSERT_NE(inner.palette().color(QPalette::WindowText), QColor("#0000ff"));

    helper::setPropertyPlus("type", "warn", &label, false);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor("#ff0000"));

    // The boolean false matches the text "false" in the selector. The call is recursive because
    // the colour belongs to inner, not to box.
    helper::setPropertyPlus("box_valid", false, &box, true);
    EXPECT_EQ(inner.palette().color(QPalette::WindowText), QColor("#0000ff"));
}

TEST(HelperSetPropertyPlus, IgnoresNullWidget) {
    // There is nothing to compare: the test passes if the call returns.
    helper::setPropertyPlus("type", 1, nullptr, true);
}

}  // namespace
