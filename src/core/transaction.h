#pragma once

#include "platform/ado/ado.h"
#include "platform/base/dberror.h"

/// Rolls back unless committed; a failed rollback during unwinding is left to the closing connection.
class Transaction final
{
public:
    explicit Transaction(ado::Connection &conn) : m_conn(conn) { m_conn.beginTrans(); }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    ~Transaction()
    {
        if (m_open) {
            try {
                m_conn.rollbackTrans();
            } catch (const dbc::DbError &) {
                // Already failing: the first error is the one to report, and closing ends the transaction.
            }
        }
    }
    void commit()
    {
        m_conn.commitTrans();
        m_open = false;
    }

private:
    ado::Connection &m_conn;
    bool m_open = true;
};
