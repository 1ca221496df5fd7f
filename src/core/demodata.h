#pragma once

namespace ado {
class Connection;
}

/// Fills a database just made by `createSchema` with a small, realistic workshop: reference books, clients,
/// materials and works trees with prices, items of every record type and status with their material, work
/// and money lines, so that a first start shows a working register. Throws `dbc::DbError`.
void fillDemoData(ado::Connection &conn);
