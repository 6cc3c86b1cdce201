// Random templates and profiles built from the languages' own pieces must never crash or hang
// the template language. A bounded loop here; tests/fuzz holds the open-ended libFuzzer target.

#include "TemplateFuzzBody.h"

#include <gtest/gtest.h>

#include <random>

TEST(TemplateFuzzLoop, PiecesInAnyOrder)
{
    const char* const pieces[] = {
        "<%IF KES.TABLE EQ 1%>", "<%IF KES.ROW EQ 1%>", "<%IF KES.CELL EQ 1%>", "<%IF KES.KEYWORDS EQ 1%>", "<%ENDIF%>",
        "<%if kes.linknone eq 1%>", "<META NAME=\"KES.KIND\" CONTENT=\"THUMBNAIL\">", "<META NAME=\"KES.KIND\"",
        "<KES.MAVFORM", "</KES.MAVFORM>", ">", "<!--KESPAGE>", "</KESPAGE-->", "<!--KESTD>", "</KESTD-->", "<!--KESOPT>",
        "<META NAME=\"KES.DEPENDENT\" CONTENT=\"", "\">", "<!--KESDEPENDENT x", "-->",
        "<META NAME=\"KES.TABLEWIDTH\" CONTENT=\"", "<META NAME=\"KES.TABLEHEIGHT\" CONTENT=\"99999999999",
        "[Kes.FieldContent.ID=", "[Kes.FieldName.", "[Kes.Html.PageNext]", "[Kes.ImageCaption", "]", "[", "%", "%<",
        "%[", "%W", "%S", "%Wx", "%H", "ID=4294967296 field99999999999", "\r\n", "\n", "\r", "<--T-->", "é\xff",
        "32 32 0 -1 2 3 800 600 9 0 0 70 1 60 1 1 0 1 1 0 0", "-2147483649 99999999999",
    };
    std::mt19937 random(20261219);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int count = 1 + int(random() % 40);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % std::size(pieces)];
        kes::test::FuzzTemplateRound(bytes);
    }
    SUCCEED();
}
