#include "platform/ado/provider.h"

#include <array>

namespace ado {

namespace {

// The OLE DB schema-rowset GUIDs (DBSCHEMA_*, MDSCHEMA_*) by ADO schema number; they differ only in
// the first field. Keywords (30) and literals (31) come from IDBInfo, not from a rowset: 0 = none.
constexpr std::array<quint32, 40> kFirstField = {
    0xc8b52210, 0xc8b52211, 0xc8b52212, 0xc8b52213, 0xc8b52214, 0xc8b52215, 0xc8b52216, 0xc8b52217,
    0xc8b52218, 0xc8b52219, 0xc8b5221a, 0xc8b5221b, 0xc8b5221e, 0xc8b52221, 0xc8b52222, 0xc8b52223,
    0xc8b52224, 0xc8b52225, 0xc8b52226, 0xc8b52227, 0xc8b52229, 0xc8b5222a, 0xc8b5222c, 0xc8b5222d,
    0xc8b5222e, 0xc8b5222f, 0xc8b522b8, 0xc8b522c4, 0xc8b522c5, 0xc8b522c9, 0,          0,
    0xc8b522d8, 0xc8b522d9, 0xc8b522da, 0xc8b522db, 0xc8b522dc, 0xc8b522dd, 0xc8b522de, 0xc8b522ef,
};

QUuid fromFirstField(quint32 first)
{
    return QUuid(first, 0x5cf3, 0x11ce, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d);
}

} // namespace

QUuid schemaGuid(Schema schema)
{
    const int n = int(schema);
    if (n < 0 || n >= int(kFirstField.size()) || kFirstField[size_t(n)] == 0)
        return {};
    return fromFirstField(kFirstField[size_t(n)]);
}

int schemaFromGuid(const QUuid &guid)
{
    if (guid.isNull())
        return -1;
    for (size_t i = 0; i < kFirstField.size(); ++i) {
        if (kFirstField[i] != 0 && fromFirstField(kFirstField[i]) == guid)
            return int(i);
    }
    return -1;
}

} // namespace ado
