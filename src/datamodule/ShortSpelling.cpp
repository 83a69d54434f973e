/*
 * Turns Chinese names into short spellings by working on their GBK bytes instead of their Unicode
 * code points. A name is encoded once and walked byte by byte: ASCII passes straight through, and
 * each two-byte character is looked up in the built-in range list, the built-in letter table or,
 * failing both, the database's character table. The regeneration routine runs that walk over every
 * row of a dataset inside one transaction, using the dataset's own connection for the lookups as
 * well. The tables are constant and nothing is cached, so a character outside them costs one query
 * each time it occurs.
 */
#include "datamodule/ShortSpelling.h"

#include "platform/data/Dataset.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Gbk.h"

#include <QByteArray>

#include <exception>

namespace dm {

namespace {

// One letter per second byte A1 to FE of the second-level GB2312 characters, lead bytes D8 to
// F7 in order: the first letter of each character's standard reading.
const char* const secondLevelInitials[32] = {
    // D8
    "CJWGNSPGCGNESYPBTYYZDXYKYGTZJNMJQMBSGZSCYJSYYFP"
    "GKBZGYDYWJKGKLJSWKPJQHYJWRDZLSGMRYPYWWCCKZNKYYG",
    // D9
    "TTNJJEYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTB"
    "NCXJJJJTXDTTSQZYCDXXHGCKBPHFFSSTYBGMXLPBYLLBHLX",
    // DA
    "SMZMYJHSOJNGHDZQYKLGJHSGQZHXQGKEZZWYSCSCJXYEYXA"
    "DZPMDSSMZJZQJYZCJJFWQJBDZBXGZNZCPWHKXHQKMWFBPBY",
    // DB
    "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJYQDCSBBQ"
    "BEFSJYHWWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYPN",
    // DC
    "PTSDKDYLHGYMYLCXPYCJNDQJWQQXFYYFJLEJPZRXCCQWQQS"
    "BZKYMGPLBMJRQCFLNYMYQMSQTRBCJTHZTQFRXQHXMJJCJLX",
    // DD
    "XGJMSHZKBSWYEMYLTXFSYDSGLYCJQXSJNQBSCTYHBFTDCYJ"
    "DJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLCL",
    // DE
    "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNMGYKLDYXZPYLGG"
    "SMTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZH",
    // DF
    "ZXLZCGHPXZHZNYTDSBCJKDLZYYFFYDLEBBGQYZKGGLDNDNY"
    "SKJSHDLYXBCGHXYPKDJMMZNGMMCLGWZSZXZJFZNMLZZTHCS",
    // E0
    "YDBDLLSCDDNLKJYKJSYCJLKOHQASDKNHCSGANHDAASHTCPL"
    "CPQYBSDMPJLPCJOQLCDHJJYSPRCHNWJNLHLYYQYHWZPTCZG",
    // E1
    "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYC"
    "LZMSSJZLDBYDCFCXYHLXCHYZJQSQQAGMNYXPFRKSSBJLYXY",
    // E2
    "SYGLNSCMHCWWMNZJJLXXHCHSYZSTTXRYCYXBYHCSMXJSZNP"
    "WGPXXTAYBGAJCXLYXDCCWZOCWKCCSBNHCPDYZNFCYYTYCKX",
    // E3
    "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJL"
    "YCXWHEQQHTQHQPQSQSCFYMMDMGBWHWLGSLLYSTLMLXPTHMJ",
    // E4
    "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYM"
    "JSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTCL",
    // E5
    "SLDCLRPBHZHXYYFHBMGDMYCNQQWLQHJJCYWJZYEJJDHPBLQ"
    "XTQKWHLCHQXAGTLXLJXMSLJHTZKZJECXJCJNMFBYCSFYWYB",
    // E6
    "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPAPCLYQPC"
    "LZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJXSYZGWK",
    // E7
    "YPSGXFZFCDKHJGXTLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPM"
    "LMSXLZJQQHZYJCZYDJWBWJKLDDPMJEGXYHYLXHLQYQHKYCW",
    // E8
    "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZ"
    "LJPLXXYZTZLGDLDCKLYRZZGQTGJHHGJLJAXFGFJZSLCFDQZ",
    // E9
    "LCLGJDJZSNZLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHG"
    "YQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKLZYZHLYSZQLZNW",
    // EA
    "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYJHZMYCNQCYCYHBH"
    "GXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQSB",
    // EB
    "GBMMCJSSCLPQPDXCDYYKYPCJDDYYGYWRHJRTGZNYQLDKLJS"
    "ZZGZQZJGDYKSHPZMTLCPWNJYFYZDJCNMWESCYGLBTZCGMSS",
    // EC
    "LLYXYSXSBSJSBBSGGHFJLYPMZJNLYYWDQSHZXTYYWHMCYHY"
    "WDBXBTLMSYYYFSXJCBDXXLHJHFSSXZQHFZMZCZTQCXZXRTT",
    // ED
    "DJHNNYZQQMTQDMMGYYDXMJGDHCDYZBFFALLZTDLTFXMXQZD"
    "NGWQDBDCDJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSYN",
    // EE
    "SPRSKMKMPCKLGTBQTFZSWTFGGLYPLLJZHGJJGYPZLTCSMCN"
    "BTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYDDYKZDDHQH",
    // EF
    "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQ"
    "FMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLKR",
    // F0
    "ZJSNFRGJHXPDHYJYBZGDLQCSEZGXLBLGYXTWMABCHECMWYJ"
    "YZLLJJYHLGNDJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJS",
    // F1
    "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYXJYYCNRJMPDQGKLCL"
    "JBCTBJDDBBLBLCZQRPPXJCJLZCSHLTOLJNMDDDLNGKATHQH",
    // F2
    "JHYKHEZNMSHRPHQQJCHGMFPRXHJGDYCHGHLYRZQLCYQJNZS"
    "QTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM",
    // F3
    "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYJDJJZZHQPDS"
    "ZGLSTJBCKBXYQZYSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLDG",
    // F4
    "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBL"
    "TXZCLZSHZCXRQJGJYLXZFJPHYMZQQYDFQJJLZZNZJSDGZYG",
    // F5
    "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQB"
    "XXJJLJCHCZDBZJDCZJDCPRNMQCJPFCZLCLZXZDMXMPHJSGZ",
    // F6
    "GSZZQJYLWTJPFSYAXMCJBTZKYCWMYTZSJJLQCQLWZMALBXY"
    "FBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNDSZFDEQFHBS",
    // F7
    "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCX"
    "YTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQHZ",
};

// A run of second bytes of one lead byte that read with one letter.
struct Range {
    // Both ends of a run are inclusive, so a single character is a run whose ends are equal, such
    // as CE to CE under lead byte B2, which reads S in the middle of the C characters.
    unsigned char lead;
    unsigned char from;
    unsigned char to;
    char letter;
};

// The first-level characters (lead bytes B0 to D7), sorted by lead byte and second byte. A lead
// byte read by one letter for every second byte covers 00 to FF.
constexpr Range firstLevelRanges[] = {
    {0xB0, 0xA1, 0xC4, 'A'}, {0xB0, 0xC5, 0xFE, 'B'}, {0xB1, 0x00, 0xFF, 'B'},
    {0xB2, 0xA1, 0xC0, 'B'}, {0xB2, 0xC1, 0xCD, 'C'}, {0xB2, 0xCE, 0xCE, 'S'},
    {0xB2, 0xCF, 0xFE, 'C'}, {0xB3, 0x00, 0xFF, 'C'}, {0xB4, 0xA1, 0xED, 'C'},
    {0xB4, 0xEE, 0xFE, 'D'}, {0xB5, 0x00, 0xFF, 'D'}, {0xB6, 0xA1, 0xE9, 'D'},
    {0xB6, 0xEA, 0xFE, 'E'}, {0xB7, 0xA1, 0xA1, 'E'}, {0xB7, 0xA2, 0xFE, 'F'},
    {0xB8, 0xA1, 0xC0, 'F'}, {0xB8, 0xC1, 0xFE, 'G'}, {0xB9, 0xA1, 0xFD, 'G'},
    {0xB9, 0xFE, 0xFE, 'H'}, {0xBA, 0x00, 0xFF, 'H'}, {0xBB, 0xA1, 0xF6, 'H'},
    {0xBB, 0xF7, 0xFE, 'J'}, {0xBC, 0x00, 0xFF, 'J'}, {0xBD, 0x00, 0xFF, 'J'},
    {0xBE, 0x00, 0xFF, 'J'}, {0xBF, 0xA1, 0xA5, 'J'}, {0xBF, 0xA6, 0xFE, 'K'},
    {0xC0, 0xA1, 0xAB, 'K'}, {0xC0, 0xAC, 0xFE, 'L'}, {0xC1, 0x00, 0xFF, 'L'},
    {0xC2, 0xA1, 0xE7, 'L'}, {0xC2, 0xE8, 0xFE, 'M'}, {0xC3, 0x00, 0xFF, 'M'},
    {0xC4, 0xA1, 0xC2, 'M'}, {0xC4, 0xC3, 0xFE, 'N'}, {0xC5, 0xA1, 0xB5, 'N'},
    {0xC5, 0xB6, 0xBD, 'O'}, {0xC5, 0xBE, 0xFE, 'P'}, {0xC6, 0xA1, 0xD9, 'P'},
    {0xC6, 0xDA, 0xFE, 'Q'}, {0xC7, 0x00, 0xFF, 'Q'}, {0xC8, 0xA1, 0xBA, 'Q'},
    {0xC8, 0xBB, 0xF5, 'R'}, {0xC8, 0xF6, 0xFE, 'S'}, {0xC9, 0x00, 0xFF, 'S'},
    {0xCA, 0x00, 0xFF, 'S'}, {0xCB, 0xA1, 0xF9, 'S'}, {0xCB, 0xFA, 0xFE, 'T'},
    {0xCC, 0x00, 0xFF, 'T'}, {0xCD, 0xA1, 0xD9, 'T'}, {0xCD, 0xDA, 0xFE, 'W'},
    {0xCE, 0xA1, 0xF3, 'W'}, {0xCE, 0xF4, 0xFE, 'X'}, {0xCF, 0x00, 0xFF, 'X'},
    {0xD0, 0x00, 0xFF, 'X'}, {0xD1, 0xA1, 0xB8, 'X'}, {0xD1, 0xB9, 0xFE, 'Y'},
    {0xD2, 0x00, 0xFF, 'Y'}, {0xD3, 0x00, 0xFF, 'Y'}, {0xD4, 0xA1, 0xD0, 'Y'},
    {0xD4, 0xD1, 0xFE, 'Z'}, {0xD5, 0x00, 0xFF, 'Z'}, {0xD6, 0x00, 0xFF, 'Z'},
    {0xD7, 0x00, 0xFF, 'Z'},
};

// Rebuilds the character from its two bytes, because GG_HZ is keyed by the character itself and
// not by its code. Only the first letter of the stored SZM is used. A null or empty answer gives a
// null QChar, which callers take as unknown.
QChar fromCharacterTable(db::Database& characters, unsigned char lead, unsigned char second)
{
    const QByteArray bytes{reinterpret_cast<const char*>(&lead), 1};
    const QString character = sys::fromGbk(bytes + char(second));
    // Bytes that do not decode to exactly one UTF-16 unit, or that decode to the replacement
    // character, cannot be a useful key, so the query is spared.
    if (character.size() != 1 || character == QChar(QChar::ReplacementCharacter))
        return {};
    const QString initials = characters
                                 .scalar(QStringLiteral("select SZM from GG_HZ where HZ=?"),
                                         {character}, QStringLiteral("读取拼音首字"))
                                 .toString();
    return initials.isEmpty() ? QChar() : initials.at(0);
}

}  // namespace

QChar GetPinyinInitial(unsigned char lead, unsigned char second, db::Database* characters)
{
    // First-level lead bytes are settled here. B0 C5, for example, fails the run A1 to C4 and
    // matches C5 to FE, giving B. The runs of one lead byte do not overlap, so the first match is
    // the only one, and an added run must keep that true.
    if (lead >= 0xB0 && lead <= 0xD7) {
        for (const Range& range : firstLevelRanges)
            if (range.lead == lead && second >= range.from && second <= range.to)
                return QLatin1Char(range.letter);
        return {};
    }
    // The two bounds checks keep the indexes inside the table: 32 lead bytes by 94 second bytes.
    // D8 A1 reads entry [0][0], which is C, and F7 FE reads entry [31][93], which is Z. Each row
    // must therefore stay exactly 94 letters long; a dropped letter would shift all the readings
    // after it.
    if (lead >= 0xD8 && lead <= 0xF7 && second >= 0xA1 && second <= 0xFE)
        return QLatin1Char(secondLevelInitials[lead - 0xD8][second - 0xA1]);
    // What arrives here has a lead byte outside B0 to F7, or a second-level lead byte with a
    // second byte outside A1 to FE.
    return characters ? fromCharacterTable(*characters, lead, second) : QChar();
}

// Walks the GBK bytes with a step of one for ASCII and two for anything else. The text "A啊1"
// becomes 41 B0 A1 31: A is copied, B0 A1 gives A, and the final 1 is added after the loop, so the
// result is "AA1".
QString GetPinyinInitials(const QString& text, db::Database* characters)
{
    const QByteArray bytes = sys::toGbk(text);
    QString result;
    qsizetype i = 0;
    // The loop needs a whole pair in reach, since a lead byte makes it read the byte after it. The
    // last byte of a text that ends in ASCII is therefore left for the step after the loop.
    while (i + 1 < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            result += QLatin1Char(char(lead));
            ++i;
            continue;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // Lead bytes 80 to 9F lie below both built-in tables, so they can only be answered by the
        // database, and without one they stay unknown.
        const QChar letter = lead >= 0xA0 ? GetPinyinInitial(lead, second, characters)
                             : characters ? fromCharacterTable(*characters, lead, second)
                                          : QChar();
        // Appending a null QChar would put a U+0000 character into the spelling, so an unknown
        // letter has to be tested for and left out.
        if (!letter.isNull())
            result += letter;
        // An unknown character is skipped whole; reading its second byte as a character of
        // its own would put a stray letter into the spelling.
        i += 2;
    }
    // At most one byte is left here. After a two-byte character at the very end nothing is left,
    // and an empty text never enters the loop and gives an empty result.
    if (i < bytes.size())
        result += QLatin1Char(bytes[i]);
    return result;
}

bool RegeneratePinyinInitials(const QString& nameField, const QString& initialsField,
                              data::Dataset& query)
{
    // Declining returns false just as a failure does, so a caller cannot tell the two apart by the
    // result. Nothing has been read or changed at this point.
    if (!ui::askYesNo(QStringLiteral("您确信要重新生成简拼吗？")))
        return false;
    // The query must be attached to a database, because the pointer is dereferenced for the
    // transaction without a test.
    db::Database* database = query.database();
    try {
        db::Transaction transaction(*database);
        {
            // The inner block limits how long this guard lives: it is released before the updates
            // are applied and the transaction is committed.
            const data::ControlsOff quiet(query);
            // One field reference serves the whole loop; it stands for the value in whichever row
            // the dataset is currently on.
            data::Field& initials = query.field(initialsField);
            for (int row = query.recordCount() - 1; row >= 0; --row) {
                query.moveTo(row);
                query.edit();
                // A long name's spelling is cut to the column's width, as typing a name cuts it.
                QString spelling = GetPinyinInitials(query.field(nameField).asString(), database);
                // A width of zero or less means that the column states no limit, and the spelling
                // is then stored in full. With a width of 10, a spelling of 14 letters keeps its
                // first 10.
                if (initials.width() > 0)
                    spelling.truncate(initials.width());
                initials.setValue(spelling);
                query.post();
            }
        }
        // In batch mode the posted rows are still held in the dataset, so they have to be sent
        // before the commit, inside the transaction.
        if (query.updateMode() == data::Dataset::UpdateMode::Batch)
            query.applyUpdates();
        // The order matters: the dataset gives up its pending changes only after the database has
        // committed. If the commit throws, commitUpdates is skipped and the changes remain
        // pending.
        transaction.commit();
        query.commitUpdates();
    } catch (const db::Error& error) {
        // The transaction object was destroyed while the exception left the try block, so the
        // rollback is over before this message box opens and no transaction stays open while the
        // user reads it.
        ui::showFailure(QStringLiteral("生成简拼"), error.text());
        return false;
    } catch (const std::exception& error) {
        ui::showFailure(QStringLiteral("生成简拼"), QString::fromUtf8(error.what()));
        return false;
    }
    ui::inform(QStringLiteral("生成简拼成功！"));
    return true;
}

}  // namespace dm
