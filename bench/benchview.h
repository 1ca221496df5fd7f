#pragma once
// The baseline of the list benches: the plain widgets program a skilled engineer would write for the item
// list (a QSqlQueryModel over the file, the list's 12 columns with their lookups joined, newest number
// first, rows fetched as the view asks, in a QTableView).
#include <QApplication>
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QString>
#include <QTableView>

#include <memory>
#include <stdexcept>

namespace bench {

/// The list's statement with `where` as its condition.
inline QString bareListSql(const QString &where)
{
    return QStringLiteral("SELECT CASE Dvc.RecTp WHEN 1 THEN 'Квитанция' WHEN 2 THEN 'Карточка изделия' "
                          "WHEN 3 THEN 'Оприходование партии' WHEN 4 THEN 'Списание из партии' END AS RecTpNm, "
                          "Dvc.Dt, Dvc.ODt, Dvc.N, DvcTp.DvcTpNm, Brnd.BrndNm, Dvc.DvcNm, ServTp.Nm AS ServTpNm, "
                          "Dvc.ClntNm, Dvc.ClntTel, Sts.StsNm, Dvc.UIN FROM Dvc "
                          "LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd "
                          "LEFT JOIN ServTp ON ServTp.ServTpID = Dvc.ServTp LEFT JOIN Sts ON Sts.StsID = Dvc.LSts "
                          "WHERE %1 ORDER BY Dvc.N DESC")
        .arg(where);
}

/// The connection, the model and the view; the connection is removed once nothing uses it.
class BareList final
{
public:
    explicit BareList(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw std::runtime_error("the baseline cannot open the file");
        m_model = std::make_unique<QSqlQueryModel>();
        m_view = std::make_unique<QTableView>();
        m_view->setModel(m_model.get());
        m_view->resize(1180, 720);
    }
    BareList(const BareList &) = delete;
    BareList &operator=(const BareList &) = delete;
    ~BareList()
    {
        m_view.reset();
        m_model.reset();
        QSqlDatabase::removeDatabase(kConnection);
    }

    /// Runs the list's statement with `where` (its first rows fetched) and paints the view.
    void show(const QString &where)
    {
        m_model->setQuery(bareListSql(where), QSqlDatabase::database(kConnection, false));
        if (m_model->lastError().isValid())
            throw std::runtime_error(m_model->lastError().text().toStdString());
        m_view->show();
        QApplication::processEvents();
        m_view->repaint();
    }

    const QSqlQueryModel &model() const { return *m_model; }

private:
    static inline const QString kConnection = QStringLiteral("bare");
    std::unique_ptr<QSqlQueryModel> m_model;
    std::unique_ptr<QTableView> m_view;
};

} // namespace bench
