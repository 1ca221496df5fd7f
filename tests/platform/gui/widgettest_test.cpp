#include "support/widgettest.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WidgetTestHelpers, FindByNameFailsClearlyWhenAbsent)
{
    QWidget frm;
    frm.setObjectName(u"frmAuth"_s);
    auto *edPwd = new QLineEdit(&frm);
    edPwd->setObjectName(u"edPwd"_s);

    EXPECT_EQ(test::findByName<QLineEdit>(&frm, u"edPwd"_s), edPwd);
    try {
        test::findByName<QLineEdit>(&frm, u"edUsr"_s);
        ADD_FAILURE() << "no exception";
    } catch (const test::MissingWidget &e) {
        EXPECT_STREQ(e.what(), "no QLineEdit named \"edUsr\" under \"frmAuth\" (QWidget)");
    }
}

TEST(WidgetTestHelpers, EnterTextTypesCyrillicAndEndsTheEdit)
{
    QWidget frm;
    auto *layout = new QVBoxLayout(&frm);
    auto *ed = new QLineEdit(u"старое"_s, &frm);
    layout->addWidget(ed);
    QSignalSpy finished(ed, &QLineEdit::editingFinished);

    test::enterText(ed, u"Иванов Пётр 😀 №5"_s);
    EXPECT_EQ(ed->text(), u"Иванов Пётр 😀 №5"_s);
    EXPECT_EQ(finished.count(), 1);
}
