// The demo database: what a first start finds in it.
#include "core/demodata.h"

#include "dmfixture.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class DemoData : public DmFixture
{
};

} // namespace

TEST_F(DemoData, FirstNewReceiptTakesTheNumberAfterTheLastOne)
{
    fillDemoData(db.conn());
    gui.clock.setNow(QDateTime(QDate(2025, 6, 10), QTime(10, 0)));
    ASSERT_TRUE(dm.OpenDB());
    const QString n = dm.GetNextDocN();
    EXPECT_EQ(n, u"25-0041"_s);
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM Dvc WHERE N = :pN"_s, {{u"pN"_s, n}}).toInt64(), 0);
}
