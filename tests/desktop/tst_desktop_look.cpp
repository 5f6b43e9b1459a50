// The suite in the user's own look: a dark palette keeps the computed boxes
// and the grey print windows readable, a style the user chose stays, and a
// larger font cuts no caption.
#include "application.h"
#include "suitewindows.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

namespace {

// A dark palette as a desktop's dark theme gives it.
QPalette darkPalette()
{
    // Window, base and button are three different dark greys on purpose, so a box painted with the
    // wrong role can be told apart from one painted with the right role.
    QPalette p;
    const QColor window(45, 45, 48), text(230, 230, 230), base(30, 30, 32), button(60, 60, 64);
    // Active and Inactive get the same colours, so the checks don't depend on whether the window
    // under test has the focus.
    for (auto g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, window);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::Button, button);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::Highlight, QColor(40, 90, 160));
        p.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    // For disabled widgets only the three text roles turn grey. Their backgrounds stay those of
    // the enabled state.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    return p;
}

// The contrast of two colours as the web's readability rules count it (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each channel (0 to 1) is made linear, then weighted. The weights add up
    // to 1, so black gives 0 and white gives 1.
    auto lum = [](const QColor &c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter. White on black
    // gives (1 + 0.05) / (0 + 0.05) = 21, two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour the box is painted with, a little inside the edge away from
// its text.
QColor backgroundOf(QLineEdit *w)
{
    // Grabbing renders the widget through its style, so this is the colour that really shows,
    // which the palette alone can't prove.
    const QImage img = w->grab().toImage();
    const bool textRight = w->alignment() & Qt::AlignRight;
    // Right-aligned text leaves the left side free, so pixel 5 from the left is read; otherwise
    // its mirror image, 5 in from the last column. Both are read at half height. The text has to
    // be short enough not to reach that side.
    return img.pixelColor(textRight ? 5 : img.width() - 6, img.height() / 2);
}

// Compares the summed difference of the three channels, which lets a style shade the colour
// slightly.
bool near(const QColor &a, const QColor &b)
{
    // The limit still separates the dark palette's roles: button (60, 60, 64) against window (45,
    // 45, 48) differs by 15 + 15 + 16 = 46, and against base (30, 30, 32) by 92.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 24;
}

// Turns a caption with mnemonic marks into the text as drawn: "&Save && Close" becomes "Save &
// Close".
QString shown(QString caption)
{
    // The doubled ampersands are parked as \x01 first. Removing the single ones first would lose
    // the ampersand that is meant to be seen.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    return caption.replace(u'\x01', u'&');
}

} // namespace

// Opens windows from one shared suite, built in initTestCase, and checks their colours and
// captions under a changed palette or font. Each test changes the application-wide palette or font
// as it needs, and cleanup puts back the values saved at the start, so the rows don't affect one
// another. Qt Test runs the slots in the order they are declared, and styleTheUserChoseStays has
// to remain the last, because cleanup does not restore the style it sets.
class TestDesktopLook : public QObject {
    Q_OBJECT

    std::unique_ptr<qmtest::SuiteWindows> m_suite;
    QPalette m_light;
    QFont m_font;

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before the palette and font are saved, so that cleanup restores the look the
        // program set up and not Qt's default.
        qm::initApplication(*qApp);
        m_light = QApplication::palette();
        m_font = QApplication::font();
        m_suite = std::make_unique<qmtest::SuiteWindows>();
    }
    void cleanupTestCase() { m_suite.reset(); }
    void cleanup()
    {
        // Runs after every data row, also after a failed one, so a dark palette or a larger font
        // never reaches the next row.
        QApplication::setPalette(m_light);
        QApplication::setFont(m_font);
    }

    void computedBoxesAreReadableInDarkTheme_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("darkFirst"); // the theme is dark before the window opens, or turns dark after
        // Each box gets two rows, one for each order of opening the window and darkening the
        // theme.
        for (bool first : {true, false}) {
            const char *when = first ? "dark at start" : "turned dark";
            QTest::addRow("items total, %s", when) << "purchase order header"
                                                   << "MaskEdBox1(0)" << first;
            QTest::addRow("sales tax, %s", when) << "sales order header"
                                                 << "MaskEdBox1(2)" << first;
            QTest::addRow("order total, %s", when) << "purchase order header"
                                                   << "txtGrandtotal" << first;
            QTest::addRow("suggested price, %s", when) << "inventory item"
                                                       << "txtsuggested" << first;
            QTest::addRow("vendor id, %s", when) << "inventory item"
                                                 << "txtvendorcode" << first;
        }
    }
    void computedBoxesAreReadableInDarkTheme()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(bool, darkFirst);
        const QPalette dark = darkPalette();
        // The two orders test different things: a window opened under the dark palette takes its
        // colours when it is built, while an open one has to react to the palette change.
        if (darkFirst)
            QApplication::setPalette(dark);
        qmtest::Scene s = m_suite->open(window);
        if (!darkFirst)
            QApplication::setPalette(dark);
        auto *b = s.window->findChild<QLineEdit *>(box);
        QVERIFY(b);
        // A computed box is read-only and skipped by the Tab key. It must also hold text here, or
        // its text colour would matter to nobody.
        QVERIFY(b->isReadOnly());
        QVERIFY(!(b->focusPolicy() & Qt::TabFocus));
        QVERIFY(!b->text().isEmpty());
        // Drawn on the theme's button colour, in its button text colour.
        QCOMPARE(b->palette().color(QPalette::Base), dark.color(QPalette::Button));
        QCOMPARE(b->palette().color(QPalette::Text), dark.color(QPalette::ButtonText));
        // For this palette, button text (230, 230, 230) on button (60, 60, 64) comes to about 8.8,
        // well over the limit of 4.5.
        QVERIFY(contrast(b->palette().color(QPalette::Base), b->palette().color(QPalette::Text)) >= 4.5);
        // The palette may name one colour while the style paints another, so the painted pixel is
        // checked as well.
        const QColor painted = backgroundOf(b);
        QVERIFY2(near(painted, dark.color(QPalette::Button)), qPrintable(painted.name()));
        // Apart from the boxes the user types in.
        QVERIFY(b->palette().color(QPalette::Base) != dark.color(QPalette::Base));
    }

    void greyPrintWindowsFollowTheTheme_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("vendor master list") << "print supplierroll";
        QTest::newRow("customer master list") << "print clientroll";
    }
    void greyPrintWindowsFollowTheTheme()
    {
        QFETCH(QString, window);
        const QPalette dark = darkPalette();
        QApplication::setPalette(dark);
        qmtest::Scene s = m_suite->open(window);
        const QImage img = s.window->grab().toImage();
        // Three pixels in from the bottom left corner, a spot that has to be free of controls for
        // this to be the window's own background.
        const QColor corner = img.pixelColor(3, img.height() - 3);
        QVERIFY2(near(corner, dark.color(QPalette::Button)), qPrintable(corner.name()));
        auto *heading = s.window->findChild<QLabel *>(QStringLiteral("lblHeading"));
        // The label is asked which role it draws its text with, since that need not be WindowText.
        QVERIFY(contrast(corner, heading->palette().color(heading->foregroundRole())) >= 4.5);
    }

    // At a 10 point font, every caption of every window still shows whole.
    void captionsShowWholeAtLargerFont_data()
    {
        QTest::addColumn<QString>("window");
        // The suite already exists here: Qt Test runs initTestCase before it asks for a test's
        // data rows.
        for (const QString &n : m_suite->names())
            QTest::newRow(qPrintable(n)) << n;
    }
    void captionsShowWholeAtLargerFont()
    {
        QFETCH(QString, window);
        QFont f = m_font;
        f.setPointSize(10);
        // Set before the window opens, so that the window is laid out with the larger font from
        // the start.
        QApplication::setFont(f);
        qmtest::Scene s = m_suite->open(window);
        QVERIFY(s.window);
        // Faults are collected and not checked one by one, so a single run lists every cut caption
        // of the window.
        QStringList cut;
        for (QLabel *l : s.window->findChildren<QLabel *>()) {
            // Hidden labels, empty ones and those showing a picture have no caption to cut.
            if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            const QRect r = l->contentsRect();
            const QFontMetrics fm(l->font());
            // Measures the text at the label's width with almost unlimited height, using the
            // label's own alignment and wrapping. Without word wrap a long line therefore comes
            // out wider than the label. TextShowMnemonic keeps the mnemonic ampersand from being
            // counted.
            const QRect need =
                fm.boundingRect(QRect(0, 0, r.width(), 1 << 20),
                                int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic, l->text());
            // One pixel of extra height is let through, none of width: text 21 high passes in a
            // label of 20, text 22 high does not.
            if (need.width() > r.width() || need.height() > r.height() + 1) {
                cut << QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
                           .arg(l->objectName(), l->text())
                           .arg(need.width())
                           .arg(need.height())
                           .arg(r.width())
                           .arg(r.height());
                continue;
            }
            // Nor may a control beside it cover the text.
            const QRect text = QStyle::alignedRect(l->layoutDirection(), l->alignment(), need.size(), r).translated(l->pos());
            // Only direct children of the same parent are compared, because their geometry and the
            // moved text rectangle share that parent's coordinates. The rectangle is that of the
            // text, not of the label, so a control may overlap the label's empty part.
            for (QWidget *other : l->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (other != l && other->isVisible() && !qobject_cast<QLabel *>(other) && other->geometry().intersects(text))
                    cut << QStringLiteral("%1 \"%2\" runs under %3").arg(l->objectName(), l->text(), other->objectName());
        }
        for (QAbstractButton *b : s.window->findChildren<QAbstractButton *>()) {
            if (!b->isVisible() || b->text().isEmpty())
                continue;
            // The mnemonic marks take no room, so the width is that of the shown text plus 6
            // pixels: a text of 50 needs a button of 56.
            const int need = QFontMetrics(b->font()).horizontalAdvance(shown(b->text())) + 6;
            if (need > b->width())
                cut << QStringLiteral("%1 \"%2\" needs %3 in %4").arg(b->objectName(), b->text()).arg(need).arg(b->width());
        }
        // The grids' column headings too: a heading wider than its column
        // wraps, and the heading row is tall enough for it.
        for (QHeaderView *h : s.window->findChildren<QHeaderView *>()) {
            if (h->orientation() != Qt::Horizontal || !h->isVisible())
                continue;
            // The header keeps this margin on both sides of its text, hence twice: with a margin
            // of 4, a column of 80 leaves 72 for the heading.
            const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i) || h->sectionSize(i) <= 0)
                    continue;
                const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
                // Wrapping can't break up a single long word, so such a word shows as too much
                // width, while too many lines show as too much height.
                const QRect need =
                    QFontMetrics(h->font()).boundingRect(QRect(0, 0, h->sectionSize(i) - margin, 1 << 16), Qt::TextWordWrap, text);
                if (need.width() > h->sectionSize(i) - margin || need.height() > h->height())
                    cut << QStringLiteral("column \"%1\" needs %2x%3 in %4x%5")
                               .arg(text)
                               .arg(need.width())
                               .arg(need.height())
                               .arg(h->sectionSize(i))
                               .arg(h->height());
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // A style named in the environment, or a desktop theme, is the user's choice.
    void lookChosenInTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("style override") << QByteArray("QT_STYLE_OVERRIDE") << QByteArray("Windows") << true;
        // Each of the first two rows sets one variable only, so either is enough by itself.
        QTest::newRow("desktop theme") << QByteArray("QT_QPA_PLATFORMTHEME") << QByteArray("gtk3") << true;
        // A variable that is set but empty counts as no choice.
        QTest::newRow("empty style override") << QByteArray("QT_STYLE_OVERRIDE") << QByteArray() << false;
    }
    void lookChosenInTheEnvironment()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(bool, chosen);
        const QByteArray before = qgetenv(variable.constData());
        // Kept apart from the value, because qgetenv returns an empty array both for an unset
        // variable and for an empty one.
        const bool had = qEnvironmentVariableIsSet(variable.constData());
        qputenv(variable.constData(), value);
        const bool result = qm::userChoseLook(*qApp);
        // The environment is put back before the comparison. QCOMPARE leaves the function when it
        // fails, and the variable would then stay changed for the tests that follow.
        if (had)
            qputenv(variable.constData(), before);
        else
            qunsetenv(variable.constData());
        QCOMPARE(result, chosen);
    }

    // Last: the style of the program changes here for good.
    void styleTheUserChoseStays()
    {
        // Establishes the starting point: no choice made and the program's own font in use. It
        // needs an environment that doesn't itself name a style or a desktop theme.
        QVERIFY(!qm::userChoseLook(*qApp));
        QCOMPARE(QApplication::font().family(), QStringLiteral("DejaVu Sans"));
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
        // Saved after the style change, so the last comparison shows only what the second
        // initApplication does to the font.
        const QFont before = QApplication::font();
        QVERIFY(qm::userChoseLook(*qApp));
        // Called a second time, now with a chosen style, and it has to leave both style and font
        // alone.
        qm::initApplication(*qApp);
        QCOMPARE(QApplication::style()->name(), QStringLiteral("windows"));
        QCOMPARE(QApplication::font(), before);
    }
};

QTEST_MAIN(TestDesktopLook)
#include "tst_desktop_look.moc"
