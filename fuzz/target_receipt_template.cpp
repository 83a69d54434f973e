// Receipt templates (.jcf): read, saved as the editor saves them, read back the same.
#include "FuzzSupport.h"

#include "platform/print/ReceiptTemplate.h"

#include <QStringList>

#include <cstdlib>

// Loads the input as a receipt template, saves it to a second file, loads that and aborts if any
// compared setting or line differs. The comparison is between two loaded templates, not between
// bytes, so the input may be laid out differently from what save produces. A ReceiptTemplateError
// is an accepted outcome.
std::vector<fuzz::Input> fuzz::seeds()
{
    print::ReceiptTemplate receipt;
    receipt.port = QString::fromUtf8(print::ReceiptTemplate::kDriverPort);
    receipt.blankLinesBefore = 1;
    receipt.cutPaper = true;
    // The spaces around the first title line are part of the text and have to survive a save and a
    // load.
    receipt.title = QStringList{QStringLiteral("  书香文化  "), QStringLiteral("单号:[id]")};
    receipt.data = QStringList{QStringLiteral("[spmc,32]"), QStringLiteral("[spbm,14][sl,4][dj,7][je,7]")};
    // The footer ends with an empty line, and the first line carries its own quotes; both must
    // still be there after reading back.
    receipt.footer = QStringList{QStringLiteral("\"谢谢惠顾\""), QString()};
    const QString path = scratchFile(QStringLiteral("seed.jcf"), {});
    receipt.save(path);
    return {{QStringLiteral("saved.jcf"), readFile(path)},
            {QStringLiteral("shipped.jcf"), readFile(sourceFile(QStringLiteral("data/formats/XSD_POS.jcf")))}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    // A million lines said, one held: read in a few seconds before the bound.
    return {{QStringLiteral("count-million.jcf"), "[Data]\nCount=1000000\nD0=[spmc]\n"}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile(QStringLiteral("fuzz.jcf"), fuzz::bytesOf(data, size));
    try {
        const print::ReceiptTemplate receipt = print::ReceiptTemplate::load(path);
        // The copy gets a name of its own, so that saving does not overwrite the input file.
        const QString copy = fuzz::scratchFile(QStringLiteral("copy.jcf"), {});
        receipt.save(copy);
        const print::ReceiptTemplate again = print::ReceiptTemplate::load(copy);
        if (again.title != receipt.title || again.data != receipt.data ||
            again.footer != receipt.footer || again.port != receipt.port ||
            again.blankLinesBefore != receipt.blankLinesBefore ||
            again.blankLinesAfter != receipt.blankLinesAfter || again.cutPaper != receipt.cutPaper)
            std::abort();
    } catch (const print::ReceiptTemplateError&) {
    }
    return 0;
}
