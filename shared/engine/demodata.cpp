/*
 * Creates a database and, on request, fills it with a small trading company's records, with
 * generated bulk rows, or with both. makeDatabase creates and opens the database, then runs
 * fillDemo and fillSynthetic inside one transaction around their own, so a failure in either
 * undoes both. fillDemo writes the fixed tables below, plays a dated list of orders against a
 * running stock count, and lets postStock compute the stored stock figures last. fillSynthetic is
 * driven by sizes alone and leaves the stock columns at zero. Both use random generators with
 * fixed seeds, so equal input draws equal values.
 */
#include "demodata.h"
#include "database.h"
#include "schema.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qm::makedb {
namespace {

// Table and field names go into the SQL text through this, because a bound parameter can stand
// only for a value.
QString q(QLatin1String name) { return schema::quoteIdent(name); }
// Names joined as a column list: "A", "B", ...
QString columns(std::initializer_list<QLatin1String> names)
{
    QStringList out;
    for (QLatin1String n : names)
        out << q(n);
    return out.join(QStringLiteral(", "));
}
namespace o = fields::order;
namespace l = fields::line;
namespace it = fields::item;

// Wraps a UTF-8 literal as a string value for binding.
QVariant text(const char *s) { return QString::fromUtf8(s); }

// One row of the demo catalogue. vendor must match a code in kVendors exactly, because purchase
// orders pick their lines by that comparison, and cat repeats one of the category names fillDemo
// inserts.
struct Item {
    const char *code, *desc1, *desc2, *unit, *cat, *vendor;
    // markup is a share of the selling price, not of the cost, and must stay below 1 because
    // prices divide by 1 - markup. With 0.35 the cost is 65 percent of the suggested price.
    double cost, markup;
};

// Orders pick items by position with a seeded generator, so adding, removing or moving a row
// changes the contents of the demo orders. Each vendor code in kVendors occurs here at least once;
// a vendor without items would get a purchase order without lines.
const Item kItems[] = {
    {"HW-1001", "Claw Hammer 16 oz", "Fiberglass handle", "EA", "Hardware", "V1001", 6.40, 0.35},
    {"HW-1002", "Ball Peen Hammer 12 oz", "Hickory handle", "EA", "Hardware", "V1001", 7.15, 0.35},
    {"HW-1010", "Screwdriver Set 6 pc", "Phillips and slotted", "SET", "Hardware", "V1001", 9.80, 0.40},
    {"HW-1020", "Adjustable Wrench 10 in", "Chrome vanadium", "EA", "Hardware", "V1002", 8.25, 0.38},
    {"HW-1030", "Tape Measure 25 ft", "Lock button", "EA", "Hardware", "V1002", 5.10, 0.45},
    {"HW-1040", "Utility Knife", "Retractable blade", "EA", "Hardware", "V1002", 2.95, 0.50},
    {"FS-2001", "Wood Screws #8 x 1 1/4", "Box of 100", "BOX", "Fasteners", "V1003", 3.20, 0.45},
    {"FS-2002", "Drywall Screws 1 5/8", "Box of 250", "BOX", "Fasteners", "V1003", 6.75, 0.42},
    {"FS-2010", "Hex Bolts 3/8 x 2", "Zinc plated, box of 50", "BOX", "Fasteners", "V1003", 8.40, 0.40},
    {"FS-2020", "Flat Washers 3/8", "Box of 100", "BOX", "Fasteners", "V1003", 2.60, 0.50},
    {"FS-2030", "Common Nails 16d", "5 lb box", "BOX", "Fasteners", "V1004", 7.90, 0.35},
    {"EL-3001", "Extension Cord 25 ft", "16 gauge, indoor", "EA", "Electrical", "V1005", 7.50, 0.40},
    {"EL-3002", "Extension Cord 50 ft", "12 gauge, outdoor", "EA", "Electrical", "V1005", 21.40, 0.38},
    {"EL-3010", "Duplex Outlet 15 A", "White", "EA", "Electrical", "V1005", 0.85, 0.60},
    {"EL-3011", "Light Switch Single Pole", "White", "EA", "Electrical", "V1005", 0.95, 0.60},
    {"EL-3020", "Wire Nuts Assorted", "Bag of 50", "BAG", "Electrical", "V1006", 3.10, 0.50},
    {"EL-3030", "LED Bulb 60 W Equivalent", "Soft white, 4 pack", "PK", "Electrical", "V1006", 5.80, 0.45},
    {"PL-4001", "PVC Pipe 1/2 in x 10 ft", "Schedule 40", "EA", "Plumbing", "V1007", 2.35, 0.50},
    {"PL-4002", "PVC Elbow 1/2 in 90 deg", "Slip x slip", "EA", "Plumbing", "V1007", 0.32, 0.65},
    {"PL-4010", "Teflon Tape 1/2 in", "520 in roll", "RL", "Plumbing", "V1007", 0.55, 0.60},
    {"PL-4020", "Kitchen Faucet Single Handle", "Brushed nickel", "EA", "Plumbing", "V1008", 48.00, 0.35},
    {"PL-4030", "Toilet Flapper Universal", "2 in", "EA", "Plumbing", "V1008", 3.40, 0.50},
    {"PT-5001", "Interior Latex Paint White", "1 gallon, eggshell", "GAL", "Paint", "V1009", 14.20, 0.40},
    {"PT-5002", "Exterior Latex Paint White", "1 gallon, satin", "GAL", "Paint", "V1009", 17.60, 0.40},
    {"PT-5010", "Paint Roller Kit 9 in", "Tray, frame, 2 covers", "KIT", "Paint", "V1009", 6.90, 0.45},
    {"PT-5020", "Angled Sash Brush 2 in", "Polyester bristles", "EA", "Paint", "V1010", 3.75, 0.50},
    {"PT-5030", "Painter's Tape 1.88 in", "60 yd roll", "RL", "Paint", "V1010", 4.10, 0.45},
    {"GD-6001", "Garden Hose 50 ft", "5/8 in, kink resistant", "EA", "Garden", "V1011", 16.50, 0.40},
    {"GD-6002", "Hose Nozzle 8 Pattern", "Metal body", "EA", "Garden", "V1011", 4.90, 0.50},
    {"GD-6010", "Potting Mix 1 cu ft", "With fertilizer", "BAG", "Garden", "V1011", 5.25, 0.40},
    {"GD-6020", "Pruning Shears", "Bypass, 8 in", "EA", "Garden", "V1012", 9.40, 0.45},
    {"GD-6030", "Leaf Rake 24 in", "Steel tines", "EA", "Garden", "V1012", 8.10, 0.40},
    {"SF-7001", "Safety Glasses Clear", "ANSI Z87.1", "EA", "Safety", "V1004", 1.90, 0.60},
    {"SF-7002", "Work Gloves Leather", "Large", "PR", "Safety", "V1004", 4.60, 0.50},
    {"SF-7010", "Dust Masks N95", "Box of 10", "BOX", "Safety", "V1004", 9.30, 0.40},
    {"SF-7020", "Ear Plugs Foam", "Jar of 80 pairs", "JAR", "Safety", "V1004", 11.20, 0.40},
    {"AD-8001", "Construction Adhesive", "10 oz tube", "EA", "Adhesives", "V1010", 2.85, 0.50},
    {"AD-8002", "Wood Glue 16 oz", "Interior", "EA", "Adhesives", "V1010", 3.95, 0.45},
    {"AD-8010", "Silicone Caulk Clear", "10.1 oz", "EA", "Adhesives", "V1010", 4.20, 0.45},
    {"AD-8020", "Duct Tape 2 in", "60 yd roll", "RL", "Adhesives", "V1006", 4.75, 0.45},
};

// The members stand in the order in which fillDemo binds them to the nine columns of the vendor
// and customer tables. An empty phone, fax or contact is stored as NULL through orNull.
struct Party {
    const char *code, *name, *address, *city, *st, *zip, *phone, *fax, *contact;
};

// Events refer to vendors by index into this table, and each vendor's purchase order follows from
// its position here.
const Party kVendors[] = {
    {"V1001", "Ironside Tool Supply", "1200 Foundry Rd", "Pittsburgh", "PA", "15222", "412-555-0141", "412-555-0142",
     "Dale Kowalski"},
    {"V1002", "Keystone Hand Tools", "88 Market St", "Harrisburg", "PA", "17101", "717-555-0118", "717-555-0119", "Rita Moreno"},
    {"V1003", "Fastenal Wholesale Dist", "450 Industrial Pkwy", "Columbus", "OH", "43215", "614-555-0170", "614-555-0171",
     "Greg Olsen"},
    {"V1004", "Allied Safety Products", "7 Commerce Ct", "Dayton", "OH", "45402", "937-555-0133", "937-555-0134", "Nina Patel"},
    {"V1005", "Bright Wire Electric", "301 Volta Ave", "Cleveland", "OH", "44114", "216-555-0190", "216-555-0191", "Sam Bright"},
    {"V1006", "Midwest Electrical Supply", "2200 Lakeshore Dr", "Chicago", "IL", "60616", "312-555-0155", "312-555-0156",
     "Ann O'Neil"},
    {"V1007", "Pipeline Plumbing Parts", "64 Water St", "Buffalo", "NY", "14202", "716-555-0127", "716-555-0128", "Luis Ortega"},
    {"V1008", "Crestline Fixtures", "915 Harbor Blvd", "Erie", "PA", "16501", "814-555-0162", "814-555-0163", "Joan Fisher"},
    {"V1009", "Colorworks Paint Co", "17 Pigment Way", "Akron", "OH", "44308", "330-555-0104", "330-555-0105", "Peter Hale"},
    {"V1010", "Brush & Bond Supply", "530 Elm St", "Toledo", "OH", "43604", "419-555-0147", "419-555-0148", "Carla Diaz"},
    {"V1011", "Greenleaf Garden Dist", "4100 Farm Rd", "Lancaster", "PA", "17601", "717-555-0181", "717-555-0182", "Tom Yoder"},
    {"V1012", "Orchard Outdoor Goods", "260 Apple Ln", "Rochester", "NY", "14604", "585-555-0136", "585-555-0137", "Mia Chen"},
};

// The entry at index 10 is also the ship-to address of the purchase orders, so moving rows changes
// where they are sent.
const Party kCustomers[] = {
    {"C2001", "Hilltop Builders", "18 Summit Ave", "Pittsburgh", "PA", "15213", "412-555-0211", "412-555-0212", "Frank Russo"},
    {"C2002", "Riverbend Property Mgmt", "400 River Rd", "Wheeling", "WV", "26003", "304-555-0223", "304-555-0224", "Ellen Marsh"},
    {"C2003", "O'Brien Renovations", "72 Oak St", "Butler", "PA", "16001", "724-555-0235", "", "Kevin O'Brien"},
    {"C2004", "Maple Grove School District", "1 Education Way", "Cranberry", "PA", "16066", "724-555-0247", "724-555-0248",
     "Dr. Lisa Grant"},
    {"C2005", "Smith & Sons Contracting", "905 Forge St", "Beaver", "PA", "15009", "724-555-0259", "724-555-0260", "Robert Smith"},
    {"C2006", "Lakeside Marina", "12 Dock Rd", "Erie", "PA", "16507", "814-555-0261", "", "Hank Lund"},
    {"C2007", "Parkview Apartments", "300 Park Blvd", "Monroeville", "PA", "15146", "412-555-0273", "412-555-0274", "Dana Wells"},
    {"C2008", "Greenway Landscaping", "55 Meadow Ln", "Sewickley", "PA", "15143", "412-555-0285", "", "Jorge Silva"},
    {"C2009", "City of Bridgeport", "500 Main St", "Bridgeport", "OH", "43912", "740-555-0297", "740-555-0298", "Purchasing Office"},
    {"C2010", "Keller Home Services", "81 Birch Ct", "Canonsburg", "PA", "15317", "724-555-0209", "", "Amy Keller"},
    {"C2011", "Northside Hardware Retail", "2400 Penn Ave", "Pittsburgh", "PA", "15222", "412-555-0219", "412-555-0220",
     "Walt Novak"},
    {"C2012", "Smithfield Farms", "RR 2 Box 40", "Washington", "PA", "15301", "724-555-0229", "", "June Smithfield"},
};

// The values are bound by position: v needs one entry for each question mark, in the same order.
void insert(Database &db, const QString &sql, const QVariantList &v) { db.exec(sql, v, "makedb"); }

// Both a null pointer and an empty string become a null QVariant, so a missing fax number is
// stored as NULL and not as an empty text.
QVariant orNull(const char *s) { return (s && *s) ? text(s) : QVariant(); }

// Rounds to whole cents, halves away from zero, which also removes the binary noise left by a
// subtraction such as 9.9 - 0.01.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

// A price ending in 9 cents at or just above the suggested price.
double sellPriceOf(const Item &i)
{
    // A cost of 6.40 with markup 0.35 suggests 9.846; times ten and rounded up that is 99, so
    // 9.90, less one cent 9.89. The 1e-9 keeps rounding noise on an exact tenth from lifting it a
    // step: 12.50 gives 12.49, not 12.59.
    const double suggested = i.cost / (1.0 - i.markup);
    return cents(std::ceil(suggested * 10.0 - 1e-9) / 10.0 - 0.01);
}

// An order still to be made. Purchases and sales share one list so that they can be sorted by day
// and played in turn against the same stock.
struct Event {
    // Days after the base date of fillDemo, not a calendar day.
    int day;
    bool purchase;
    int number;
    // "PO" and "RQ" for purchases, "IV" and "QT" for sales. Only PO and IV move stock, both in
    // makeOrder and in postStock.
    const char *type;
    int vendor = 0; // purchase orders: index into kVendors
};

} // namespace

// Recomputes the stock columns of every item from the stored order lines, so running it again
// gives the same result instead of adding to it. It opens no transaction of its own; fillDemo
// calls it inside one, so that orders and stock are stored together.
void postStock(Database &db)
{
    // The inventory update's computation: every item from zero, all purchase
    // orders (type PO) first, then all invoiced sales (type IV) at the
    // average cost the purchases left.
    struct Stock {
        double qty = 0, value = 0, cost = 0;
    };
    // Keyed by the item code in upper case, so an order line finds its item whatever the case of
    // its letters. Items without order lines stay in the map and are written back as zero.
    QHash<QString, Stock> stock;
    {
        Statement items = db.exec(QStringLiteral("SELECT %1 FROM %2").arg(q(it::ItemCode), q(tables::Items)), {}, "post stock");
        while (items.next())
            stock.insert(items.value(0).toString().toUpper(), Stock{});
    }
    // Plays the lines of one order type into the map. The type is compared with binary collation,
    // so only the exact letters count, and the rowid order makes the running sums add up in the
    // same sequence each time.
    auto lines = [&](QLatin1String hdr, QLatin1String det, const char *type, bool purchase) {
        const QString sql = QStringLiteral("SELECT d.%1, d.%2, d.%3 FROM %4 h JOIN %5 d ON d.%6 = h.%7 "
                                           "WHERE h.%8 = ? COLLATE BINARY ORDER BY h.rowid, d.rowid")
                                .arg(q(l::ItemCode), q(l::OrderQty), q(l::ExtendAmt), q(hdr), q(det), q(l::OrderNo),
                                     q(o::OrderNo), q(o::OrderType));
        Statement rows = db.exec(sql, {QString::fromLatin1(type)}, "post stock");
        while (rows.next()) {
            auto it = stock.find(rows.value(0).toString().toUpper());
            // A line whose code belongs to no item is passed over, so it neither creates an item
            // nor stops the run.
            if (it == stock.end())
                continue;
            const double qty = rows.value(1).toDouble();
            if (purchase) {
                it->value += rows.value(2).toDouble();
                it->qty += qty;
                // The average is kept up with each purchase line, and the test avoids a division
                // by zero. Ten pieces for 64.00 and then ten for 80.00 give a value of 144.00, a
                // quantity of 20 and a cost of 7.20.
                it->cost = (it->value != 0 && it->qty != 0) ? it->value / it->qty : 0;
            } else {
                it->qty -= qty;
                // A sale takes out value at the average cost and leaves the cost itself alone.
                // Selling 5 from 20 pieces worth 144.00 at 7.20 leaves 15 pieces worth 108.00.
                it->value -= qty * it->cost;
            }
        }
    };
    // Purchases must come first: a sale played before them would be valued at cost 0 and its goods
    // would stay in the stock value.
    lines(tables::PurchaseHeaders, tables::PurchaseLines, "PO", true);
    lines(tables::SalesHeaders, tables::SalesLines, "IV", false);
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ? WHERE %5 = ?")
                               .arg(q(tables::Items), q(it::InventQty), q(it::InventValue), q(it::InventCost), q(it::ItemCode));
    for (auto s = stock.cbegin(); s != stock.cend(); ++s)
        db.exec(update, {s->qty, s->value, s->cost, s.key()}, "post stock");
}

void fillDemo(Database &db)
{
    Database::Transaction tx(db);
    // The same rate goes into the company record and into each demo order, which keeps the two in
    // agreement.
    const double rate = 0.07;
    namespace c = fields::company;
    insert(db,
           QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?,?)")
               .arg(q(tables::Company),
                    columns({c::CompanyName, c::Address, c::City, c::State, c::ZipCode, c::Phone, c::Fax, c::SalesTax})),
           {text("Three Rivers Trading Co"), text("1450 Liberty Ave"), text("Pittsburgh"), text("PA"), text("15222"),
            text("412-555-0100"), text("412-555-0101"), rate});
    // These names are the ones the cat entries of kItems use; a new category there needs its name
    // here too.
    for (const char *c : {"Hardware", "Fasteners", "Electrical", "Plumbing", "Paint", "Garden", "Safety", "Adhesives"})
        insert(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(q(tables::Categories), q(fields::category::CategoryDesc)),
               {text(c)});
    // This insert and the ones below without a column list depend on the column order of the
    // schema, so a change to a table's fields must be followed here.
    for (const auto &v : kVendors)
        insert(db, QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?)").arg(q(tables::Vendors)),
               {text(v.code), text(v.name), text(v.address), text(v.city), text(v.st), text(v.zip), orNull(v.phone),
                orNull(v.fax), orNull(v.contact)});
    for (const auto &c : kCustomers)
        insert(db, QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?)").arg(q(tables::Customers)),
               {text(c.code), text(c.name), text(c.address), text(c.city), text(c.st), text(c.zip), orNull(c.phone),
                orNull(c.fax), orNull(c.contact)});
    for (const auto &i : kItems) {
        const double sell = sellPriceOf(i);
        const double suggested = i.cost / (1.0 - i.markup);
        const double profit = sell - i.cost;
        // The last three values are the stock figures. They start at zero and are filled in by
        // postStock once the orders exist.
        insert(db, QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)").arg(q(tables::Items)),
               {text(i.code), text(i.desc1), text(i.desc2), text(i.unit), i.cost, i.markup, suggested, sell, profit,
                profit / sell, text(i.cat), text(i.vendor), 0.0, 0.0, 0.0});
    }

    // Orders over the last months in the order of their dates, with lines
    // whose stored totals follow the order totals rules. Invoiced sales take
    // only what the purchase orders before them brought in, so the stock the
    // inventory update computes never goes below zero.
    QRandomGenerator rng(1996);
    // The seed is fixed and the base date is not: each run draws the same orders, but their dates
    // move with today. The last event falls on day 139, which is 11 days before the current date.
    const int nItems = int(std::size(kItems));
    const QDate base = QDate::currentDate().addDays(-150);
    // Stock per item at the current point of the event list, indexed like kItems. It only limits
    // what invoices may sell; the stored figures come from postStock.
    std::vector<double> onHand(size_t(nItems), 0.0);
    auto makeOrder = [&](const Event &ev) {
        const bool purchase = ev.purchase;
        const bool invoiced = !purchase && qstrcmp(ev.type, "IV") == 0;
        const QString hdr = purchase ? tables::PurchaseHeaders : tables::SalesHeaders;
        const QString det = purchase ? tables::PurchaseLines : tables::SalesLines;
        const QString orderNo = QString::number(ev.number);
        // Drawn for purchases as well, where only the reference goes unused. Skipping the draw
        // there would shift the random sequence and change the orders after it.
        const auto &cust = kCustomers[rng.bounded(int(std::size(kCustomers)))];
        const Party &party = purchase ? kVendors[ev.vendor] : cust;
        const auto &shipTo = purchase ? kCustomers[10] : cust;
        // A purchase order buys the vendor's own items; a sale any items.
        std::vector<int> candidates;
        if (purchase) {
            for (int i = 0; i < nItems; ++i)
                if (qstrcmp(kItems[i].vendor, party.code) == 0)
                    candidates.push_back(i);
        }
        double total = 0, taxable = 0;
        // A purchase order or request for quote takes each of the vendor's items once; a sale gets
        // two to five lines.
        const int wanted = purchase ? int(candidates.size()) : 2 + rng.bounded(4);
        int lineNo = 0;
        for (int l = 0; l < wanted; ++l) {
            int item = purchase ? candidates[size_t(l)] : rng.bounded(nItems);
            // Purchases come in tens from 10 to 100, sales in single pieces from 1 to 12, so one
            // delivery usually covers several sales.
            double qty = purchase ? 10 * (1 + rng.bounded(10)) : 1 + rng.bounded(12);
            if (invoiced) {
                // An item in stock, at most what is there.
                int tries = 0;
                // Steps to the next item, wrapping at the end of the table, until one has stock.
                // tries ends the search after one full round; if nothing is left the order closes
                // with the lines it has.
                while (onHand[size_t(item)] < 1 && tries++ < nItems)
                    item = (item + 1) % nItems;
                if (onHand[size_t(item)] < 1)
                    break;
                qty = std::min(qty, std::floor(onHand[size_t(item)]));
                onHand[size_t(item)] -= qty;
            } else if (purchase && qstrcmp(ev.type, "PO") == 0) {
                // Only a real purchase order adds stock. A request for quote reaches neither
                // branch, and nor does a sales quote, which may therefore list more than is there.
                onHand[size_t(item)] += qty;
            }
            const Item &it = kItems[item];
            const double price = purchase ? it.cost : sellPriceOf(it);
            const double amt = qty * price;
            // On a sale every third line is untaxed, so its taxable amount can differ from its
            // total. Purchases carry no tax, which leaves their taxable sum at 0.
            const bool tax = !purchase && (l % 3 != 2);
            total += amt;
            if (tax)
                taxable += amt;
            // Line numbers run 10, 20, 30 and so on.
            lineNo += 10;
            insert(db, QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?)").arg(det),
                   {orderNo, double(lineNo), text(it.code), qty, text(it.unit), text(it.desc1), text(it.desc2), price, amt,
                    tax ? QVariant(QStringLiteral("T")) : QVariant()});
        }
        const double misc = rng.bounded(3) == 0 ? 5.0 : 0.0;
        const double ship = purchase ? 25.0 : (rng.bounded(2) ? 12.5 : 0.0);
        // The header follows its lines because it needs their sums. total holds the line amounts
        // alone; tax, the miscellaneous charge and shipping are stored beside it and not added in.
        insert(db, QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)").arg(hdr),
               {orderNo, base.addDays(ev.day).toString(Qt::ISODate), text(ev.type), text(party.code), text(party.name),
                text(shipTo.code), text(shipTo.name), text(purchase ? "Truck" : "UPS Ground"), text("Net 30"),
                orNull(party.contact), QVariant(), total, taxable, taxable * rate, rate, misc, ship});
    };
    std::vector<Event> events;
    // One purchase order to each vendor, and three requests for quote.
    const int nVendors = int(std::size(kVendors));
    // With 12 vendors this gives 15 events; positions 3, 8 and 13 are requests for quote, and the
    // other 12 take the vendors in turn through po. The balance holds for 11 to 15 vendors: with
    // 10 there would be 11 purchase orders, and po would run past the table.
    for (int i = 0, po = 0; i < nVendors + 3; ++i) {
        const bool rq = i % 5 == 3;
        events.push_back({i * 9, true, 1001 + i, rq ? "RQ" : "PO", rq ? int(rng.bounded(nVendors)) : po++});
    }
    // Every third sale, beginning with the first, is a quote: 6 quotes and 12 invoices, a week
    // apart from day 20 on.
    for (int i = 0; i < 18; ++i)
        events.push_back({20 + i * 7, false, 5001 + i, i % 3 == 0 ? "QT" : "IV"});
    // The sort must be stable: purchase 1011 and invoice 5011 both fall on day 90, and the
    // purchase, added first, has to bring in its goods before the invoice sells.
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.day < b.day; });
    for (const Event &ev : events)
        makeOrder(ev);
    postStock(db);
    tx.commit();
}

void fillSynthetic(Database &db, const Size &size)
{
    // The sizes are checked before the transaction begins, so a refused call has changed nothing.
    if (size.items < 0 || size.parties < 0 || size.orders < 0 || size.sales < 0 || size.lines < 0)
        throw DbError(ErrConversion, QStringLiteral("The sizes of the synthetic data set cannot be negative."));
    // Codes are "I", "V", "C" and a number, order numbers a number: they must
    // fit their fields.
    if (size.orders > 9999999 || size.sales > 9999999)
        throw DbError(ErrTooLong, QStringLiteral("At most 9,999,999 orders fit the seven characters of an order number."));
    if (size.parties > 9999999 || size.items > 999999999)
        throw DbError(ErrTooLong, QStringLiteral("Too many vendors, customers or items for the width of their codes."));
    auto prep = [&](const QString &sql) { return db.prepare(sql, "makedb"); };
    QRandomGenerator rng(42);
    Database::Transaction tx(db);
    // The lists' sort indexes are made once the rows are in: building an
    // index from all its rows costs far less than keeping it in order row by
    // row.
    QStringList sortIndexes;
    for (const auto &t : schema::tables())
        for (const QString &field : t.sorted) {
            // The statements that rebuild the indexes are gathered here and run after the last
            // insert. Drop, fill and rebuild share one transaction, so the indexes are not lost if
            // the filling fails.
            db.prepare(QStringLiteral("DROP INDEX IF EXISTS ") + schema::quoteIdent(schema::sortIndexName(t, field)), "makedb").run();
            sortIndexes << schema::sortIndexStatement(t, field);
        }
    {
        Statement inv =
            prep(QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,0,0,0)")
                     .arg(q(tables::Items), columns({it::ItemCode, it::ItemDesc1, it::ItemDesc2, it::UnitType, it::UnitCost,
                                                     it::Markup, it::Suggested, it::SellPrice, it::Profit, it::Margin, it::Category,
                                                     it::VendorCode, it::InventQty, it::InventValue, it::InventCost})));
        for (int i = 0; i < size.items; ++i) {
            // Costs run from 1.00 to 100.99, so sell is never 0 and the margin division below
            // holds. A cost of 10.00 sells at 15.00, with a profit of 5.00 and a margin of one
            // third.
            const double cost = 1 + rng.bounded(10000) / 100.0;
            const double markup = 0.3;
            const double sell = cents(cost * 1.5);
            inv.bindUtf8(1, QByteArray("I") + QByteArray::number(i));
            inv.bindUtf8(2, QByteArray("Synthetic item ") + QByteArray::number(i));
            inv.bindUtf8(3, QByteArray("Batch ") + QByteArray::number(i % 97));
            inv.bindUtf8(4, QByteArray("EA"));
            inv.bind(5, cost);
            inv.bind(6, markup);
            inv.bind(7, cost / (1 - markup));
            inv.bind(8, sell);
            inv.bind(9, sell - cost);
            inv.bind(10, (sell - cost) / sell);
            inv.bindUtf8(11, QByteArray("Cat") + QByteArray::number(i % 8));
            // Spreads the items evenly over the vendors. The lower bound of 1 avoids a remainder
            // by zero when no parties are asked for.
            inv.bindUtf8(12, QByteArray("V") + QByteArray::number(i % std::max(1, size.parties)));
            inv.run();
        }
        // Vendors and customers get the same numbers from 0 up, differing only in the prefix; the
        // orders below rely on both existing for one number.
        for (QLatin1String table : {tables::Vendors, tables::Customers}) {
            Statement st = prep(QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?)").arg(q(table)));
            const QByteArray prefix = table == tables::Vendors ? "V" : "C";
            for (int i = 0; i < size.parties; ++i) {
                st.bindUtf8(1, prefix + QByteArray::number(i));
                st.bindUtf8(2, (prefix == "V" ? QByteArray("Vendor ") : QByteArray("Customer ")) + QByteArray::number(i));
                st.bindUtf8(3, QByteArray::number(100 + i % 9000) + " Main St");
                st.bindUtf8(4, QByteArray("City ") + QByteArray::number(i % 300));
                st.bindUtf8(5, QByteArray("PA"));
                st.bindUtf8(6, QByteArray::number(15000 + i % 900));
                st.bindUtf8(7, QByteArray("412-555-") + QByteArray::number(1000 + i % 9000));
                st.bindNull(8);
                st.bindUtf8(9, QByteArray("Contact ") + QByteArray::number(i));
                st.run();
            }
        }
        const QDate base(2020, 1, 1);
        // Writes count orders of one type with size.lines lines each. Both statements are prepared
        // once and bound again for each row, so every parameter, NULL included, must be set on
        // each pass.
        auto orders = [&](QLatin1String hdr, QLatin1String det, int count, const char *type, const QByteArray &partyPrefix) {
            Statement h1 = prep(
                QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,'Truck','Net 30',NULL,NULL,?,?,?,0.07,0,10)").arg(q(hdr)));
            Statement d1 = prep(QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,'EA',?,NULL,?,?,?)").arg(q(det)));
            for (int o = 0; o < count; ++o) {
                // Numbers start at 1 for purchases and for sales alike; the two kinds are kept in
                // separate tables.
                const QByteArray no = QByteArray::number(o + 1);
                double total = 0, taxable = 0;
                for (int l = 0; l < size.lines; ++l) {
                    const int item = size.items > 0 ? int(rng.bounded(size.items)) : 0;
                    const double qty = 1 + rng.bounded(20);
                    const double price = 1 + rng.bounded(5000) / 100.0;
                    const bool tax = (l % 2) == 0;
                    d1.bindUtf8(1, no);
                    d1.bind(2, double((l + 1) * 10));
                    d1.bindUtf8(3, QByteArray("I") + QByteArray::number(item));
                    d1.bind(4, qty);
                    d1.bindUtf8(5, QByteArray("Synthetic item ") + QByteArray::number(item));
                    d1.bind(6, price);
                    d1.bind(7, qty * price);
                    if (tax)
                        d1.bindUtf8(8, QByteArray("T"));
                    else
                        d1.bindNull(8);
                    d1.run();
                    total += qty * price;
                    if (tax)
                        taxable += qty * price;
                }
                const int party = size.parties > 0 ? int(rng.bounded(size.parties)) : 0;
                h1.bindUtf8(1, no);
                // The dates repeat after 2500 orders, so larger sets have many orders on one day.
                h1.bindUtf8(2, base.addDays(o % 2500).toString(Qt::ISODate).toUtf8());
                h1.bindUtf8(3, QByteArray(type));
                h1.bindUtf8(4, partyPrefix + QByteArray::number(party));
                h1.bindUtf8(5, (partyPrefix == "V" ? QByteArray("Vendor ") : QByteArray("Customer ")) + QByteArray::number(party));
                // The ship-to customer has the number of the party: on a sale it is the buyer
                // itself, on a purchase the customer numbered like the vendor.
                h1.bindUtf8(6, QByteArray("C") + QByteArray::number(party));
                h1.bindUtf8(7, QByteArray("Customer ") + QByteArray::number(party));
                h1.bind(8, total);
                h1.bind(9, taxable);
                // The factor must equal the 0.07 written as the rate in the header statement
                // above.
                h1.bind(10, taxable * 0.07);
                h1.run();
            }
        };
        orders(tables::PurchaseHeaders, tables::PurchaseLines, size.orders, "PO", "V");
        orders(tables::SalesHeaders, tables::SalesLines, size.sales, "IV", "C");
    }
    for (const QString &statement : std::as_const(sortIndexes))
        db.prepare(statement, "makedb").run();
    tx.commit();
}

void makeDatabase(const QString &path, bool demo, const Size *synthetic)
{
    // Stands outside the try block, so an error thrown here does not reach the clean-up below,
    // which would delete the file at this path.
    Database::create(path);
    if (!demo && !synthetic)
        return;
    try {
        // db is declared before tx, so on an error the transaction ends first and the database
        // handle goes after it, both before the handler removes the files.
        auto db = Database::open(path);
        // All or nothing: a server database is not left half-filled either.
        Database::Transaction tx(*db);
        if (demo)
            fillDemo(*db);
        if (synthetic)
            fillSynthetic(*db, *synthetic);
        tx.commit();
        // The server's statistics of the new rows, for its query plans.
        if (db->isServer())
            db->exec(QStringLiteral("ANALYZE"), {}, "make database");
    } catch (const DbError &) {
        // A half-filled new file is of no use: it goes, and the error is told.
        if (!Database::isServerPath(path))
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(path + suffix);
        throw;
    }
}

} // namespace qm::makedb
