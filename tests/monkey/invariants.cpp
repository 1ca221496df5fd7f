#include "monkey/invariants.h"

#include "monkey/paths.h"
#include "support/qtwarnings.h"

#include <QRegularExpression>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

const QRegularExpression kRawText(
    u"Unknown exception|std::|basic_string|bad_alloc|bad_function_call|bad_optional|bad_variant|out_of_range|"
    "invalid_argument|\\bstoi\\b|\\bstod\\b|vector::|map::at|SQL logic error|no such (table|column|function)|"
    "syntax error|near \"|constraint failed|datatype mismatch|unrecognized token|database is locked|SQLITE_|"
    "incomplete input|bad parameter|not an error|Q_ASSERT|nullptr"_s,
    QRegularExpression::CaseInsensitiveOption);

/// QTest's own note on a key that its receiver and the receiver's window left unaccepted (a Return on the
/// card's material grid, ignored once the windows it opened had closed): the window system drops such a key
/// silently, and the program's own warnings still fail the run.
const QString kKeyNotAccepted = u"Keyboard event not accepted by receiving widget"_s;

/// The innermost widget of `window` too large for the screen (what makes the window so), as ", by PATH".
QString widestInside(QWidget *window)
{
    QWidget *found = nullptr;
    int depth = -1;
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *c : children) {
        const QSize hint = c->minimumSizeHint().expandedTo(c->minimumSize());
        // Hidden ones count too: a page control is as large as its largest page, shown or not.
        if (c->isWindow() || (hint.width() <= kScreenWidth && hint.height() <= kScreenHeight))
            continue;
        int d = 0;
        for (QWidget *p = c; p != window; p = p->parentWidget())
            ++d;
        if (d > depth) {
            depth = d;
            found = c;
        }
    }
    return found ? u", by "_s + widgetPath(found) : QString();
}

} // namespace

std::optional<Failure> oversizedWindow()
{
    for (QWidget *w : visibleTopLevels()) {
        const QSize size = w->frameGeometry().size();
        if (size.width() > kScreenWidth || size.height() > kScreenHeight)
            return Failure{u"size"_s, u"%1 \"%2\" is %3×%4%5"_s
                                          .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle())
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(widestInside(w))};
    }
    return std::nullopt;
}

bool rawText(const QString &boxText)
{
    return kRawText.match(boxText).hasMatch();
}

bool failingQtMessage(QtMsgType type, const QString &text)
{
    return type != QtDebugMsg && type != QtInfoMsg && !offscreenPlatformNote(text) && text != kKeyNotAccepted;
}

} // namespace monkey
