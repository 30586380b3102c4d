#pragma once

// Small hand-made tables and records for the expression tests.

#include "runtime/record.h"

#include <memory>

struct ExpressionFixture
{
    TableDef products;
    TableDef customers;
    TableDef vendors;

    ExpressionFixture()
    {
        products.label = QStringLiteral("Products");
        products.prefix = QStringLiteral("PRO");
        products.fields = {
            {QStringLiteral("Description"), FieldType::String, 80, 0},
            {QStringLiteral("MFG"), FieldType::String, 40, 0},
            {QStringLiteral("Cost"), FieldType::Decimal, 10, 2},
            {QStringLiteral("SRP"), FieldType::Decimal, 10, 2},
            {QStringLiteral("DateFile"), FieldType::Date, 0, 0},
            {QStringLiteral("Count"), FieldType::Long, 0, 0},
            {QStringLiteral("Serial"), FieldType::String, 20, 0},
        };
        products.memoName = QStringLiteral("Memo");
        products.memoSize = 2000;

        customers.label = QStringLiteral("Customers");
        customers.prefix = QStringLiteral("CUS");
        customers.fields = {
            {QStringLiteral("Company"), FieldType::String, 40, 0},
            {QStringLiteral("LastName"), FieldType::String, 25, 0},
            {QStringLiteral("City"), FieldType::String, 30, 0},
            {QStringLiteral("Region"), FieldType::String, 30, 0},
        };

        // Declared upper case, written "ven:" in filters.
        vendors.label = QStringLiteral("Vendors");
        vendors.prefix = QStringLiteral("VEN");
        vendors.fields = {
            {QStringLiteral("VendorName"), FieldType::String, 35, 0},
            {QStringLiteral("MFG"), FieldType::String, 1, 0},
            {QStringLiteral("PTB"), FieldType::String, 1, 0},
        };
    }

    Record product(const QString &description, const QString &mfg, const QString &cost, int count = 7,
                   qint64 date = 80000) const
    {
        Record r(&products);
        r.setText(0, description);
        r.setText(1, mfg);
        r.setText(2, cost);
        r.setText(3, QStringLiteral("24.50"));
        r.setNumber(4, date);
        r.setNumber(5, count);
        r.setText(6, QStringLiteral("00123"));
        r.setMemo(QStringLiteral("First line\nA note from O'Brien  "));
        return r;
    }

    Record customer(const QString &company, const QString &lastName) const
    {
        Record r(&customers);
        r.setText(0, company);
        r.setText(1, lastName);
        r.setText(2, QStringLiteral("Springfield"));
        r.setText(3, QStringLiteral("springfield"));
        return r;
    }

    Record vendor(const QString &name, const QString &mfg, const QString &ptb) const
    {
        Record r(&vendors);
        r.setText(0, name);
        r.setText(1, mfg);
        r.setText(2, ptb);
        return r;
    }
};
