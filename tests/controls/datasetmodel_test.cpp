#include "controls/ctlfixture.h"
#include "controls/dbgrid.h"
#include "support/guifakes.h"

#include <QAbstractItemModelTester>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;
using controls::DBGrid;

namespace {

// Qt's model checker watches the grid's model while the dataset under it changes in every way a window
// changes it; each inconsistency it finds (a row count that disagrees with the signals sent, an index of
// another model, data for a row that does not exist) is a warning, collected here.
QStringList g_complaints;
void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_complaints << text;
}

class DataSetModelChecked : public CtlFixture
{
protected:
    void SetUp() override
    {
        grid = new DBGrid(&window);
        grid->AddColumn(u"Nm"_s, u"Наименование"_s, 120);
        grid->AddColumn(u"Qnt"_s, u"Кол-во"_s, 60);
        grid->AddColumn(u"luTp"_s, u"Тип"_s, 100);
        grid->SetDataSource(&dsItm);
        g_complaints.clear();
        m_previous = qInstallMessageHandler(collect);
        tester = std::make_unique<QAbstractItemModelTester>(grid->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        tester.reset();
        qInstallMessageHandler(m_previous);
    }

    test::GuiFakes fakes;
    DBGrid *grid = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;

private:
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST_F(DataSetModelChecked, StaysConsistentThroughEveryKindOfChange)
{
    const struct
    {
        const char *step;
        std::function<void()> run;
        int rows;
    } steps[] = {
        {"scroll", [&] { tbItm.Last(); }, 3},
        {"append and post",
         [&] {
             tbItm.Append();
             tbItm.FieldByName(u"Nm"_s).SetAsString(u"Новое"_s);
             tbItm.Post();
         },
         4},
        {"insert and cancel",
         [&] {
             tbItm.First();
             tbItm.Insert();
             tbItm.Cancel();
         },
         4},
        {"edit and post",
         [&] {
             tbItm.Edit();
             tbItm.FieldByName(u"Qnt"_s).SetAsInteger(42);
             tbItm.Post();
         },
         4},
        {"delete", [&] { tbItm.Delete(); }, 3},
        {"sort", [&] { tbItm.SetSortedFields(u"Qnt DESC"_s); }, 3},
        {"filter",
         [&] {
             tbItm.SetFilter(u"TpID = 2"_s);
             tbItm.SetFiltered(true);
         },
         1},
        {"unfilter", [&] { tbItm.SetFiltered(false); }, 3},
        {"close", [&] { tbItm.Close(); }, 0},
        {"open", [&] { tbItm.Open(); }, 0}, // a memory table keeps no rows over a close
        {"empty", [&] { tbItm.EmptyTable(); }, 0},
        {"refill", [&] { fillItems(200); }, 200},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        QTest::qWait(0); // let queued view updates run, as the event loop would
        EXPECT_EQ(grid->model()->rowCount(), s.rows);
        for (int row = 0; row < grid->model()->rowCount(); row += 37)
            grid->model()->index(row, 2).data(); // read cells as painting does
        EXPECT_TRUE(g_complaints.isEmpty()) << g_complaints.join(u'\n').toStdString();
        g_complaints.clear();
    }
}
