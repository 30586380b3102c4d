// Expressions: compiled against a small table and evaluated on a record.
#include "runtime/expression.h"
#include "runtime/record.h"

namespace {

struct Tables
{
    TableDef products;
    Record record;

    Tables()
    {
        products.label = QStringLiteral("Products");
        products.prefix = QStringLiteral("PRO");
        products.fields = {
            {QStringLiteral("Description"), FieldType::String, 40, 0},
            {QStringLiteral("Cost"), FieldType::Decimal, 10, 2},
            {QStringLiteral("DateFile"), FieldType::Date, 0, 0},
            {QStringLiteral("Count"), FieldType::Long, 0, 0},
        };
        products.memoName = QStringLiteral("Memo");
        products.memoSize = 200;
        record = Record(&products);
        record.setText(0, QStringLiteral("Widget Pro 2000"));
        record.setText(1, QStringLiteral("-19.99"));
        record.setText(3, QStringLiteral("7"));
        record.setMemo(QStringLiteral("A memo"));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Tables t;
    ExpressionNames names;
    names.bindTable(&t.products);
    names.bindValue(QStringLiteral("LOC:Text"), [] { return ExpressionValue::fromText(QStringLiteral("abc ")); });
    names.bindValue(QStringLiteral("LOC:Number"),
                    [] { return ExpressionValue::fromNumber(Decimal(9223372036854775807LL, 2)); });
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const CompiledExpression e = CompiledExpression::compile(text, names);
    if (e.isValid())
        (void)e.evaluate(t.record); // only looking for crashes
    return 0;
}
