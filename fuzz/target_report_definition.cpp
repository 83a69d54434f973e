// Report definitions (.frf, .rmf): what is read is written, and what we write we read the same.
#include "FuzzSupport.h"

#include "platform/print/ReportDefinition.h"

#include <cstdlib>

// Parses the input as a report definition, writes it as XML, parses that and writes it once more;
// the two written texts must be identical. The input itself is never compared, since it may order
// or space things differently from the writer. An error in the first parse just rejects the input,
// while an error in the second means the writer produced something the reader refuses, and aborts.
std::vector<fuzz::Input> fuzz::seeds()
{
    print::ReportDefinition definition;
    definition.name = QStringLiteral("每种对象");
    definition.landscape = true;
    print::ReportBand band;
    band.kind = print::BandKind::GroupHeader;
    band.height = 12.5;
    band.group = QStringLiteral("[LB]");
    // Each object kind gets the same full set of properties, so the seed shows the fuzzer every
    // kind with every one of these attributes filled in.
    for (const auto kind : {print::ReportObject::Kind::Text, print::ReportObject::Kind::Line,
                            print::ReportObject::Kind::Box, print::ReportObject::Kind::Picture,
                            print::ReportObject::Kind::Barcode}) {
        print::ReportObject object;
        object.kind = kind;
        object.width = 40;
        object.height = 8;
        // The & and the angle brackets must be escaped in the XML, or the written file could not
        // be parsed.
        object.text = QStringLiteral("[SPMC] & <合计> [SUM(JE):2]");
        object.frame = QStringLiteral("LTRB");
        object.fillColor = QStringLiteral("#eeeeee");
        object.pictureFile = QStringLiteral("logo.png");
        object.bold = true;
        object.align = print::HorizontalAlign::Right;
        band.objects.push_back(object);
    }
    definition.bands.push_back(band);
    return {{QStringLiteral("written.frf"), definition.toXml()},
            {QStringLiteral("XSD.frf"), readFile(sourceFile(QStringLiteral("data/formats/XSD.frf")))},
            {QStringLiteral("PrintDataset.frf"),
             readFile(sourceFile(QStringLiteral("data/formats/PrintDataset.frf")))}};
}

std::vector<fuzz::Input> fuzz::madeRegressions()
{
    // The XML reader compares attribute names pairwise: seconds for one such element.
    QByteArray many = "<storekeep-report version=\"1\"><page";
    // The names run from a0 to a79999 and are all different, so no duplicate stops the reader
    // early.
    for (int i = 0; i < 80000; ++i)
        many += " a" + QByteArray::number(i) + "=\"1\"";
    many += "/></storekeep-report>";
    return {{QStringLiteral("attributes-80000.frf"), many}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared outside the try block because the writing below needs it after a successful parse.
    print::ReportDefinition definition;
    try {
        definition = print::ReportDefinition::parse(fuzz::bytesOf(data, size), QStringLiteral("fuzz.frf"));
    } catch (const print::ReportError&) {
        return 0;
    }
    const QByteArray written = definition.toXml();
    try {
        const print::ReportDefinition again =
            print::ReportDefinition::parse(written, QStringLiteral("again.frf"));
        // Comparing the XML covers whatever the writer puts out, without a list of fields to keep
        // up to date here.
        if (again.toXml() != written)
            std::abort();
    } catch (const print::ReportError&) {
        std::abort();  // what we write we read
    }
    return 0;
}
