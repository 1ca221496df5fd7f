#include "platform/xlsx/xlsxreader.h"

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

// QuaZip and QBuffer warn about every broken archive; the warnings only flood the fuzzer's log.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

// Whatever the bytes, reading the workbook either gives a sheet whose cells can all be read back or
// throws the reader's error; nothing crashes, hangs or inflates past the caps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    xlsx::Limits limits;
    limits.maxPartBytes = 4 * 1024 * 1024;
    limits.maxTotalBytes = 16 * 1024 * 1024;
    limits.maxCells = 100000;
    try {
        const xlsx::Sheet sheet = xlsx::Sheet::read(&buffer, limits);
        if (sheet.rowCount() < 0 || sheet.rowCount() > limits.maxRows || sheet.columnCount() > limits.maxColumns)
            std::abort();
        for (int row = 1; row <= std::min(sheet.rowCount(), 30); ++row) {
            for (int column = 1; column <= std::min(sheet.columnCount(), 30); ++column)
                (void)sheet.cell(row, column).text();
        }
    } catch (const xlsx::XlsxError &) {
        // A damaged workbook is refused with a message: an answer, not a fault.
    }
    return 0;
}
