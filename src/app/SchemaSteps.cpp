/*
 * Holds the SQL that builds the database and brings an older one up to date, as ordered lists of
 * statements; nothing here runs them. upgradePath() picks the steps from two stored versions: the
 * base steps not yet applied, then the sample-roasting step if it is due. firstBaseStep() ties a
 * step's place in the list to the version stored in the database, so the order of the list must
 * not change. Later steps build on the tables of earlier ones and replace some of their functions.
 * Triggers keep the stock: an insert into a movement table changes items.quantity, and a new
 * roasting record books its green coffee as use, which lowers the stock in turn.
 */
#include "SchemaSteps.h"

// Existing databases rely on every name below exactly as written. Identifiers
// are unquoted (folded to lower case) except "time", "interval" and "out".

namespace {

// New gives a plain CREATE FUNCTION, which fails when the function exists and is then skipped, so
// a re-run leaves the stored body alone. OrReplace overwrites the body, and triggers that call the
// function stay attached to it.
enum class Create { New, OrReplace };

// Indents lines of PL/pgSQL, each ended by a line break, by one level.
QString indented(const QString &lines)
{
    // Each line break gains four spaces after it, the last one too, and those final four are
    // chopped off again, so two lines in give two indented lines out and empty text stays empty.
    // Text without a closing line break would lose its own last four characters instead.
    QString result = QStringLiteral("    ") + lines;
    result.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    result.chop(4);
    return result;
}

// A PL/pgSQL trigger function: its statements (each line ended by a line
// break), then the row it returns.
QString triggerFunction(Create create, const QString &name, const QString &statements,
                        const QString &returned = QStringLiteral("NEW"))
{
    // All the texts go in through one arg() call, so a percent sign with a digit inside the
    // statements is left alone. The body must not contain $$ itself. The returned row counts in a
    // BEFORE row trigger, where it is what gets stored; an AFTER trigger ignores it.
    return QStringLiteral("%1 %2() RETURNS trigger AS $$\n"
                          "BEGIN\n"
                          "%3"
                          "    RETURN %4;\n"
                          "END;\n"
                          "$$ LANGUAGE plpgsql")
        .arg(create == Create::New ? QStringLiteral("CREATE FUNCTION")
                                   : QStringLiteral("CREATE OR REPLACE FUNCTION"),
             name, indented(statements), returned);
}

// Runs an insert once per green coffee of the new roasting record. The
// bounds of an empty or missing id array are NULL: no green coffee, no rows.
QString forEachGreenCoffee(const QString &insert)
{
    // For ids {7,9} the loop runs from 1 to 2 and inserts twice; for an empty array it runs from 1
    // to 0, which PL/pgSQL does not enter. Ids and quantities are read with the same i, so the two
    // arrays must match: an id without a quantity gives NULL, which the NOT NULL column of use
    // rejects, and the roasting record fails with it.
    return QStringLiteral("FOR i IN COALESCE(array_lower(NEW.unroasted_id, 1), 1)\n"
                          "        .. COALESCE(array_upper(NEW.unroasted_id, 1), 0) LOOP\n"
                          "    %1;\n"
                          "END LOOP;\n")
        .arg(insert);
}

// Stands last in its step and commits together with the changes before it, so the stored number
// moves only with the schema it describes. It inserts nothing: the row has to exist already, which
// createBaseSchema() sees to.
QString versionUpdate(int version)
{
    return QStringLiteral("UPDATE QuirelFeatures SET version = %1 WHERE feature = 'base-features'")
        .arg(version);
}

// The order matters where the server checks names at once: parents come before their INHERITS
// children, and time_range() before the view coffee_history that calls it. PL/pgSQL bodies are
// resolved only when they run, which lets time_range() name items before that table exists.
// Objects created without IF NOT EXISTS depend on the runner skipping failures for existing ones.
// The closing INSERT needs the table from createFeatureTable(); on a re-run its duplicate key is
// skipped and the stored row stays.
SchemaStep createBaseSchema()
{
    // An item with a stock of 100 goes to 150 on a purchase of 50, to 120 on a use of 30, and to
    // 118 on an inventory of 118, which replaces the quantity. In coffee_history, a coffee first
    // used nine days ago and still in stock has an interval of 10 days; 300 used gives a rate of
    // 30, and a stock of 90 puts "out" three days from today. With no stock left, the interval
    // ends at the last use.
    return {QStringLiteral("createBaseSchema"), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS certifications (item bigint NOT NULL, "
                       "certification text NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS cupping_samples (session bigint NOT NULL, "
                       "sample text NOT NULL, position bigint NOT NULL, type text NOT NULL, "
                       "\"time\" timestamp without time zone, machine bigint, point text, "
                       "item bigint)"),
        QStringLiteral("CREATE TABLE cupping_sessions (id bigserial NOT NULL, event text, "
                       "name text NOT NULL, \"time\" timestamp without time zone NOT NULL, "
                       "blind boolean NOT NULL, open boolean NOT NULL, note text)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS cuppingforms (session bigint NOT NULL, "
                       "sample text NOT NULL, position bigint NOT NULL, grader text, "
                       "finalscore numeric, notes text, serialization text)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS cuppingform_t1 (aroma numeric, flavor numeric, "
                       "aftertaste numeric, acidity numeric, body numeric, uniformity numeric, "
                       "balance numeric, cleancup numeric, sweetness numeric, overall numeric, "
                       "total numeric) INHERITS (cuppingforms)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS invoices (id bigserial PRIMARY KEY, "
                       "invoice text, vendor text NOT NULL, "
                       "\"time\" timestamp without time zone NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS invoice_items (invoice_id bigint NOT NULL, "
                       "record_type text NOT NULL, item_id bigint, description text NOT NULL, "
                       "cost numeric NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS transactions ("
                       "\"time\" timestamp without time zone NOT NULL, item bigint NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS inventory (quantity numeric NOT NULL) "
                       "INHERITS (transactions)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS loss (quantity numeric NOT NULL, reason text) "
                       "INHERITS (transactions)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS make (quantity numeric NOT NULL) "
                       "INHERITS (transactions)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS purchase (quantity numeric NOT NULL, "
                       "cost numeric NOT NULL, vendor text NOT NULL) INHERITS (transactions)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sale (quantity numeric NOT NULL, "
                       "customer text) INHERITS (transactions)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS use (quantity numeric NOT NULL) "
                       "INHERITS (transactions)"),
        QStringLiteral(
            "CREATE VIEW all_transactions AS "
            "SELECT \"time\", item, quantity, cost, vendor, NULL::unknown AS reason, "
            "NULL::unknown AS customer, 'PURCHASE' AS type FROM purchase "
            "UNION SELECT \"time\", item, quantity, NULL::unknown AS cost, "
            "NULL::unknown AS vendor, NULL::unknown AS reason, NULL::unknown AS customer, "
            "'USE' AS type FROM use "
            "UNION SELECT \"time\", item, quantity, NULL::unknown AS cost, "
            "NULL::unknown AS vendor, NULL::unknown AS reason, NULL::unknown AS customer, "
            "'INVENTORY' AS type FROM inventory "
            "UNION SELECT \"time\", item, quantity, NULL::unknown AS cost, "
            "NULL::unknown AS vendor, reason, NULL::unknown AS customer, "
            "'LOSS' AS type FROM loss "
            "UNION SELECT \"time\", item, quantity, NULL::unknown AS cost, "
            "NULL::unknown AS vendor, NULL::unknown AS reason, NULL::unknown AS customer, "
            "'MAKE' AS type FROM make "
            "UNION SELECT \"time\", item, quantity, NULL::unknown AS cost, "
            "NULL::unknown AS vendor, NULL::unknown AS reason, customer, "
            "'SALE' AS type FROM sale"),
        // CURRENT_DATE, unlike a 'now' literal, is read when the function
        // runs rather than when its plan is first made.
        QStringLiteral(
            "CREATE FUNCTION time_range(bigint) RETURNS integer AS $$\n"
            "BEGIN\n"
            "    IF (SELECT quantity FROM items WHERE id = $1) > 0 THEN\n"
            "        RETURN CURRENT_DATE - (SELECT min(\"time\")::date FROM use WHERE item = $1) + 1;\n"
            "    END IF;\n"
            "    RETURN (SELECT max(\"time\")::date FROM use WHERE item = $1)\n"
            "        - (SELECT min(\"time\")::date FROM use WHERE item = $1) + 1;\n"
            "END;\n"
            "$$ LANGUAGE plpgsql STRICT"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS items (id bigint NOT NULL, name text NOT NULL, "
                       "reference text, unit text NOT NULL, quantity numeric DEFAULT 0, "
                       "category text)"),
        QStringLiteral("CREATE SEQUENCE items_id_seq INCREMENT BY 1 NO MAXVALUE NO MINVALUE CACHE 1"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS coffees (origin text NOT NULL, region text, "
                       "producer text, grade text, milling text, drying text) INHERITS (items)"),
        // The date is read at query time, and a coffee whose daily use cannot
        // be worked out (no elapsed days, nothing used) shows no run-out date
        // instead of failing the whole view.
        QStringLiteral(
            "CREATE VIEW coffee_history AS "
            "SELECT id, name, origin, stock, used, \"interval\", "
            "daily_use::numeric(10,2) AS rate, "
            "CASE WHEN daily_use > 0 THEN CURRENT_DATE + (stock / daily_use)::integer END AS \"out\" "
            "FROM (SELECT id, name, origin, stock, used, \"interval\", "
            "CASE WHEN \"interval\" > 0 THEN used / \"interval\"::numeric END AS daily_use "
            "FROM (SELECT id, name, origin, quantity AS stock, "
            "(SELECT sum(quantity) FROM use WHERE item = coffees.id) AS used, "
            "time_range(id) AS \"interval\" "
            "FROM coffees WHERE id IN (SELECT item FROM use)) AS totals) AS rates "
            "ORDER BY origin"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS current_items (item bigint NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS decaf_coffees (decaf_method text NOT NULL) "
                       "INHERITS (coffees)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS files (id bigint NOT NULL, name text NOT NULL, "
                       "type text NOT NULL, note text, file bytea NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS item_files ("
                       "\"time\" timestamp without time zone NOT NULL, item bigint NOT NULL, "
                       "files bigint[] NOT NULL)"),
        QStringLiteral("CREATE TYPE item_transaction_with_balance AS ("
                       "\"time\" timestamp without time zone, item bigint, quantity numeric, "
                       "cost numeric, vendor text, reason text, customer text, type text, "
                       "balance numeric)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS lb_bag_conversion (item bigint NOT NULL, "
                       "conversion numeric NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS machine (id bigint NOT NULL, name text NOT NULL)"),
        QStringLiteral("CREATE VIEW regular_coffees AS "
                       "SELECT id, name, reference, unit, quantity, category, origin, region, "
                       "producer, grade, milling, drying FROM coffees "
                       "WHERE id NOT IN (SELECT id FROM decaf_coffees)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS roasting_log ("
                       "\"time\" timestamp without time zone NOT NULL, unroasted_id bigint[], "
                       "unroasted_quantity numeric[], unroasted_total_quantity numeric, "
                       "roasted_id bigint, roasted_quantity numeric, "
                       "transaction_type text NOT NULL, annotation text, machine bigint NOT NULL, "
                       "duration interval, approval boolean, humidity numeric, "
                       "barometric numeric, indoor_air numeric, outdoor_air numeric, "
                       "files bigint[])"),
        // A batch without green coffee has no weight loss to show.
        QStringLiteral("CREATE VIEW short_log AS "
                       "SELECT \"time\", (SELECT name FROM items WHERE id = roasted_id) AS name, "
                       "unroasted_total_quantity, roasted_quantity, "
                       "((unroasted_total_quantity - roasted_quantity) "
                       "/ NULLIF(unroasted_total_quantity, 0) * 100)::numeric(12,2) AS weight_loss, "
                       "duration FROM roasting_log ORDER BY \"time\""),
        triggerFunction(Create::New, QStringLiteral("add_inventory"),
                        QStringLiteral("UPDATE items SET quantity = quantity + NEW.quantity "
                                       "WHERE id = NEW.item;\n")),
        // STABLE: the result follows the stored quantity. A conversion of 0
        // gives no bag count rather than an error.
        QStringLiteral("CREATE FUNCTION bags_in_stock(bigint) RETURNS numeric AS $$\n"
                       "    SELECT quantity / NULLIF((SELECT conversion FROM lb_bag_conversion "
                       "WHERE item = $1), 0) FROM items WHERE id = $1\n"
                       "$$ LANGUAGE sql STABLE STRICT"),
        triggerFunction(Create::New, QStringLiteral("log_use"),
                        forEachGreenCoffee(QStringLiteral(
                            "INSERT INTO use VALUES (NEW.\"time\", NEW.unroasted_id[i], "
                            "NEW.unroasted_quantity[i])"))),
        triggerFunction(Create::New, QStringLiteral("replace_inventory"),
                        QStringLiteral("UPDATE items SET quantity = NEW.quantity "
                                       "WHERE id = NEW.item;\n")),
        triggerFunction(Create::New, QStringLiteral("subtract_inventory"),
                        QStringLiteral("UPDATE items SET quantity = quantity - NEW.quantity "
                                       "WHERE id = NEW.item;\n")),
        QStringLiteral("CREATE SEQUENCE files_id_seq START WITH 1 INCREMENT BY 1 "
                       "NO MAXVALUE NO MINVALUE CACHE 1"),
        QStringLiteral("ALTER TABLE files ALTER COLUMN id SET DEFAULT nextval('files_id_seq'::regclass)"),
        QStringLiteral("ALTER TABLE items ALTER COLUMN id SET DEFAULT nextval('items_id_seq'::regclass)"),
        QStringLiteral("ALTER TABLE ONLY files ADD CONSTRAINT file_pkey PRIMARY KEY (id)"),
        QStringLiteral("ALTER TABLE ONLY items ADD CONSTRAINT items_pkey PRIMARY KEY (id)"),
        QStringLiteral("ALTER TABLE ONLY lb_bag_conversion "
                       "ADD CONSTRAINT lb_bag_conversion_item_key UNIQUE (item)"),
        QStringLiteral("ALTER TABLE ONLY roasting_log "
                       "ADD CONSTRAINT roasting_log_pkey PRIMARY KEY (\"time\", machine)"),
        QStringLiteral("CREATE INDEX itemcategories ON items USING btree (category)"),
        QStringLiteral("CREATE INDEX itemnames ON items USING btree (name)"),
        QStringLiteral("CREATE INDEX roasting_log_index ON roasting_log USING btree (\"time\")"),
        QStringLiteral("CREATE INDEX transactionitems ON transactions USING btree (item)"),
        QStringLiteral("CREATE INDEX transactiontimes ON transactions USING btree (\"time\")"),
        QStringLiteral("CREATE TRIGGER add_inventory_trigger AFTER INSERT ON purchase "
                       "FOR EACH ROW EXECUTE FUNCTION add_inventory()"),
        QStringLiteral("CREATE TRIGGER add_inventory_trigger AFTER INSERT ON make "
                       "FOR EACH ROW EXECUTE FUNCTION add_inventory()"),
        QStringLiteral("CREATE TRIGGER log_use_trigger AFTER INSERT ON roasting_log "
                       "FOR EACH ROW EXECUTE FUNCTION log_use()"),
        QStringLiteral("CREATE TRIGGER replace_inventory_trigger AFTER INSERT ON inventory "
                       "FOR EACH ROW EXECUTE FUNCTION replace_inventory()"),
        QStringLiteral("CREATE TRIGGER subtract_inventory_trigger AFTER INSERT ON loss "
                       "FOR EACH ROW EXECUTE FUNCTION subtract_inventory()"),
        QStringLiteral("CREATE TRIGGER subtract_inventory_trigger AFTER INSERT ON sale "
                       "FOR EACH ROW EXECUTE FUNCTION subtract_inventory()"),
        QStringLiteral("CREATE TRIGGER subtract_inventory_trigger AFTER INSERT ON use "
                       "FOR EACH ROW EXECUTE FUNCTION subtract_inventory()"),
        QStringLiteral("ALTER TABLE ONLY item_files ADD CONSTRAINT item_files_item_fkey "
                       "FOREIGN KEY (item) REFERENCES items(id)"),
        QStringLiteral("ALTER TABLE ONLY transactions ADD CONSTRAINT transactions_item_fkey "
                       "FOREIGN KEY (item) REFERENCES items(id)"),
        QStringLiteral("INSERT INTO QuirelFeatures (feature, enabled, version) "
                       "VALUES('base-features', TRUE, 1)"),
    }};
}

// BEFORE is required, because the function sets NEW.person and an AFTER trigger can no longer
// change the stored row. One trigger name serves all tables, as it has to be unique only within a
// table.
QString personTrigger(const QString &table)
{
    return QStringLiteral("CREATE TRIGGER log_person BEFORE INSERT ON %1 "
                          "FOR EACH ROW EXECUTE FUNCTION log_session_user()").arg(table);
}

// A column added to transactions reaches all its children, but a row trigger on the parent does
// not fire for inserts into a child, so each movement table gets its own. The new column comes
// after the existing ones, so the positional insert of the first log_use() still fills time, item
// and quantity.
SchemaStep addPersonTracking()
{
    return {QStringLiteral("addPersonTracking"), {
        QStringLiteral("ALTER TABLE transactions ADD COLUMN person text DEFAULT NULL"),
        QStringLiteral("ALTER TABLE roasting_log ADD COLUMN person text DEFAULT NULL"),
        triggerFunction(Create::OrReplace, QStringLiteral("log_session_user"),
                        QStringLiteral("NEW.person := session_user;\n")),
        personTrigger(QStringLiteral("inventory")),
        personTrigger(QStringLiteral("loss")),
        personTrigger(QStringLiteral("make")),
        personTrigger(QStringLiteral("purchase")),
        personTrigger(QStringLiteral("sale")),
        personTrigger(QStringLiteral("use")),
        personTrigger(QStringLiteral("roasting_log")),
        versionUpdate(2),
    }};
}

// Each part needs the one before: the pair type, the state function, the aggregate, and
// item_history(), which runs the aggregate as a window function. From 0, a purchase of 100, a use
// of 30, an inventory of 65 and a sale of 5 give 100, 70, 65 and 60. Rows with the same time are
// peers in the window and all show the balance after the last of them. The type words must match
// those of all_transactions.
SchemaStep addTransactionBalance()
{
    // The select list of item_history() has to keep the column order of
    // item_transaction_with_balance from the base schema. The final DROP names a function that no
    // step here creates; where it does not exist, the failure is an expected one and is skipped.
    return {QStringLiteral("addTransactionBalance"), {
        QStringLiteral("CREATE TYPE transaction_type AS (type text, quantity numeric)"),
        // A kind of movement the balance does not know leaves it unchanged.
        QStringLiteral("CREATE FUNCTION update_balance(numeric, transaction_type) "
                       "RETURNS numeric AS $$\n"
                       "BEGIN\n"
                       "    CASE $2.type\n"
                       "        WHEN 'PURCHASE', 'MAKE' THEN RETURN $1 + $2.quantity;\n"
                       "        WHEN 'INVENTORY' THEN RETURN $2.quantity;\n"
                       "        WHEN 'USE', 'SALE', 'LOSS' THEN RETURN $1 - $2.quantity;\n"
                       "        ELSE RETURN $1;\n"
                       "    END CASE;\n"
                       "END;\n"
                       "$$ LANGUAGE plpgsql STRICT"),
        QStringLiteral("CREATE AGGREGATE transaction_balance (BASETYPE = transaction_type, "
                       "SFUNC = update_balance, STYPE = numeric, INITCOND = '0')"),
        QStringLiteral("CREATE OR REPLACE FUNCTION item_history(bigint) "
                       "RETURNS SETOF item_transaction_with_balance AS $$\n"
                       "    SELECT \"time\", item, quantity, cost, vendor, reason, customer, type,\n"
                       "        transaction_balance((type, quantity)::transaction_type) "
                       "OVER (ORDER BY \"time\" ASC) AS balance\n"
                       "    FROM all_transactions WHERE item = $1\n"
                       "$$ LANGUAGE sql"),
        QStringLiteral("DROP FUNCTION calculate_inventory_balance()"),
    }};
}

// A statement trigger has no single row to hand back, hence NULL. The channel name is unquoted, so
// the server folds it to lower case: RoastingLogChange goes out as roastinglogchange. There is no
// payload, so a listener learns that something changed but not what, and it learns it only at
// commit.
QString notifyFunction(const QString &function, const QString &channel)
{
    return triggerFunction(Create::OrReplace, function,
                           QStringLiteral("NOTIFY %1;\n").arg(channel), QStringLiteral("NULL"));
}

// Such a trigger fires once per statement, however many rows were touched, even none. The function
// must exist before the trigger is created.
QString statementTrigger(const QString &trigger, const QString &events, const QString &table,
                         const QString &function)
{
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH STATEMENT "
                          "EXECUTE FUNCTION %4()").arg(trigger, events, table, function);
}

// This is index 3 of baseSteps(). Only inserts and updates are announced; deleting a roasting
// record sends nothing on this channel.
SchemaStep addRoastingLogNotify()
{
    return {QStringLiteral("addRoastingLogNotify"), {
        notifyFunction(QStringLiteral("notify_roasting_log_change"),
                       QStringLiteral("RoastingLogChange")),
        statementTrigger(QStringLiteral("notify_roasting_log_change"),
                         QStringLiteral("INSERT OR UPDATE"), QStringLiteral("roasting_log"),
                         QStringLiteral("notify_roasting_log_change")),
    }};
}

SchemaStep addLogMakeUpdate()
{
    // IS DISTINCT FROM treats NULL as an ordinary value: a weight going from NULL to 17 counts as
    // a change, where a plain <> would yield NULL and skip the insert. Going from 17 to NULL is
    // stopped by the second test.
    return {QStringLiteral("addLogMakeUpdate"), {
        triggerFunction(Create::OrReplace, QStringLiteral("log_make_update"),
                        QStringLiteral("IF NEW.roasted_quantity IS DISTINCT FROM OLD.roasted_quantity\n"
                                       "        AND NEW.roasted_quantity IS NOT NULL THEN\n"
                                       "    INSERT INTO make (\"time\", item, quantity) "
                                       "VALUES (NEW.\"time\", NEW.roasted_id, NEW.roasted_quantity);\n"
                                       "END IF;\n")),
        versionUpdate(4),
    }};
}

SchemaStep addReminders()
{
    return {QStringLiteral("addReminders"), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS reminders (id bigserial PRIMARY KEY, "
                       "reminder text NOT NULL)"),
        versionUpdate(5),
    }};
}

// Changing this CREATE would reach new databases only, because IF NOT EXISTS leaves an existing
// table as it is. The column spec is therefore added by addChangeNotifications(), which old and
// new databases both run.
SchemaStep addRoastingSpecification()
{
    return {QStringLiteral("addRoastingSpecification"), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS roasting_specification ("
                       "\"time\" timestamp without time zone NOT NULL, item bigint NOT NULL, "
                       "loss numeric, tolerance numeric, notes text)"),
        versionUpdate(6),
    }};
}

// Carries the person of a roasting record over to its use rows. log_session_user() now fills
// person only when it is NULL, where it used to overwrite any given value; without that change the
// person passed on by the new log_use() would be lost. log_use_trigger from the base schema keeps
// working with the new body.
SchemaStep addUsers()
{
    // In log_use() the loop is indented once here for the IF, and again by triggerFunction() for
    // the BEGIN block.
    return {QStringLiteral("addUsers"), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS quirel_users (name text PRIMARY KEY NOT NULL, "
                       "password text, active boolean NOT NULL, auto_login boolean NOT NULL)"),
        triggerFunction(Create::OrReplace, QStringLiteral("log_session_user"),
                        QStringLiteral("IF NEW.person IS NULL THEN\n"
                                       "    NEW.person := session_user;\n"
                                       "END IF;\n")),
        triggerFunction(Create::OrReplace, QStringLiteral("log_use"),
                        QStringLiteral("IF NEW.transaction_type = 'ROAST' THEN\n%1END IF;\n")
                            .arg(indented(forEachGreenCoffee(QStringLiteral(
                                "INSERT INTO use (\"time\", item, quantity, person) "
                                "VALUES (NEW.\"time\", NEW.unroasted_id[i], "
                                "NEW.unroasted_quantity[i], NEW.person)"))))),
        triggerFunction(Create::OrReplace, QStringLiteral("log_make"),
                        QStringLiteral("IF NEW.roasted_quantity IS NOT NULL THEN\n"
                                       "    INSERT INTO make (\"time\", item, quantity, person) "
                                       "VALUES (NEW.\"time\", NEW.roasted_id, "
                                       "NEW.roasted_quantity, NEW.person);\n"
                                       "END IF;\n")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sample_roast_profiles ("
                       "\"time\" timestamp without time zone NOT NULL, "
                       "profile_name text NOT NULL, file bigint NOT NULL)"),
        versionUpdate(7),
    }};
}

// Each function comes before the triggers that call it. A statement on purchase or sale fires two
// triggers, one for the general TransactionsChange channel and one for the table's own. Only
// scheduled_roasts also announces TRUNCATE.
SchemaStep addChangeNotifications()
{
    const QString changes = QStringLiteral("INSERT OR UPDATE OR DELETE");
    const QString transactionsChanged = QStringLiteral("notify_transactions_changed");
    const QString invoicesChanged = QStringLiteral("notify_invoices_changed");
    QStringList statements = {
        QStringLiteral("ALTER TABLE roasting_specification ADD COLUMN spec jsonb"),
        QStringLiteral("ALTER TABLE roasting_log ADD COLUMN additional_data jsonb"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS scheduled_roasts (id bigserial PRIMARY KEY, "
                       "machine bigint, \"time\" timestamp without time zone, "
                       "data jsonb NOT NULL)"),
        notifyFunction(QStringLiteral("notify_scheduled_roasts_changed"),
                       QStringLiteral("ScheduledRoastsChange")),
        statementTrigger(QStringLiteral("notify_scheduled_roasts_changed"),
                         QStringLiteral("INSERT OR UPDATE OR DELETE OR TRUNCATE"),
                         QStringLiteral("scheduled_roasts"),
                         QStringLiteral("notify_scheduled_roasts_changed")),
        notifyFunction(transactionsChanged, QStringLiteral("TransactionsChange")),
        statementTrigger(transactionsChanged, changes, QStringLiteral("transactions"),
                         transactionsChanged),
        notifyFunction(QStringLiteral("notify_purchase_changed"), QStringLiteral("PurchaseChange")),
        statementTrigger(QStringLiteral("notify_purchase_changed"), changes,
                         QStringLiteral("purchase"), QStringLiteral("notify_purchase_changed")),
        notifyFunction(QStringLiteral("notify_sale_changed"), QStringLiteral("SaleChange")),
        statementTrigger(QStringLiteral("notify_sale_changed"), changes, QStringLiteral("sale"),
                         QStringLiteral("notify_sale_changed")),
        notifyFunction(invoicesChanged, QStringLiteral("InvoicesChange")),
        // Existing databases know the trigger on invoices by this name.
        statementTrigger(QStringLiteral("nofify_invoices_changed"), changes,
                         QStringLiteral("invoices"), invoicesChanged),
        statementTrigger(invoicesChanged, changes, QStringLiteral("invoice_items"),
                         invoicesChanged),
    };
    // A statement trigger fires for the table named in the statement, not for its parent. INSERT
    // INTO use would pass by the trigger on transactions, so each child table gets one too, all
    // calling the same function.
    for (const char *table : {"inventory", "loss", "make", "purchase", "sale", "use"})
        statements << statementTrigger(transactionsChanged, changes, QLatin1String(table),
                                       transactionsChanged);
    // The triggers need the table made by addReminders(). Version 8 is the number of base steps
    // less one, which firstBaseStep() takes as up to date.
    statements << notifyFunction(QStringLiteral("notify_reminders_changed"),
                                 QStringLiteral("RemindersChange"))
               << statementTrigger(QStringLiteral("notify_reminders_changed"), changes,
                                   QStringLiteral("reminders"),
                                   QStringLiteral("notify_reminders_changed"))
               << versionUpdate(8);
    return {QStringLiteral("addChangeNotifications"), statements};
}

// Has a feature row of its own, so its version is counted apart from 'base-features'.
// coffee_sample_items inherits the id default of items and so draws from the same sequence, which
// requires the base schema to be in place first.
SchemaStep addSampleRoasting()
{
    return {QStringLiteral("addSampleRoasting"), {
        QStringLiteral("CREATE TABLE IF NOT EXISTS item_attributes (id bigserial PRIMARY KEY, "
                       "name text NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS coffee_sample_items ("
                       "arrival timestamp without time zone, vendor text, "
                       "attribute_ids bigint[], attribute_values text[], item_id bigint) "
                       "INHERITS (items)"),
        QStringLiteral("INSERT INTO QuirelFeatures (feature, enabled, version) "
                       "VALUES('sample-roasting', TRUE, 1)"),
    }};
}

// Index into baseSteps() of the first step a stored 'base-features' version
// calls for. Version 3 is never written, and a database at version 2 resumes
// at addRoastingLogNotify.
int firstBaseStep(std::optional<qint64> baseVersion, int stepCount)
{
    // A missing row and a version of 0 both start from the base schema; objects that are already
    // there are then skipped one by one.
    if (!baseVersion || *baseVersion <= 0)
        return 0;
    // The general rule at the end would give 2 here and miss addPersonTracking(), which is at
    // index 1.
    if (*baseVersion == 1)
        return 1;
    // With nine steps this catches 8 and anything above, such as 12, and returns 9, past the last
    // step. It also keeps large values away from the cast to int.
    if (*baseVersion >= stepCount - 1)
        return stepCount;
    // Version 2 gives 3, addRoastingLogNotify(); version 5 gives 6, addRoastingSpecification().
    // From version 4 on, each step writes its own index as the version, so the next index is one
    // more.
    return int(*baseVersion) + 1;
}

} // namespace

// Has to run before createBaseSchema(), whose last statement inserts into this table. The primary
// key turns a second insert of a feature into a duplicate-key failure, which the runner can skip.
QString SchemaSteps::createFeatureTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS QuirelFeatures "
                          "(feature TEXT PRIMARY KEY, enabled boolean, version bigint)");
}

// firstBaseStep() goes by position, so new steps belong at the end. A tenth step would have index
// 9 and must write version 9: a database at 8 then gets 8 + 1 = 9 and runs just that step.
// Inserting or removing one would make stored versions point at the wrong steps.
const QList<SchemaStep> &SchemaSteps::baseSteps()
{
    static const QList<SchemaStep> steps = {
        createBaseSchema(), addPersonTracking(), addTransactionBalance(), addRoastingLogNotify(),
        addLogMakeUpdate(), addReminders(), addRoastingSpecification(), addUsers(),
        addChangeNotifications(),
    };
    return steps;
}

const SchemaStep &SchemaSteps::sampleRoasting()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const SchemaStep step = addSampleRoasting();
    return step;
}

// An index covers only the rows of its own table, not those of inheriting ones: the primary key on
// items and the item index on transactions do not help lookups in coffees, decaf_coffees, use or
// purchase, which get their own here. The names must be lower case, as they are compared with
// those in the server's catalog.
QList<SchemaIndex> SchemaSteps::reportIndexes()
{
    // Puts the same name into the struct and the statement, so the name looked up in the catalog
    // cannot differ from the one created.
    const auto index = [](const char *name, const char *definition) {
        return SchemaIndex{QString::fromLatin1(name),
                           QStringLiteral("CREATE INDEX CONCURRENTLY IF NOT EXISTS %1 ON %2")
                               .arg(QLatin1String(name), QLatin1String(definition))};
    };
    // With item first and time second, use_item_time can answer the first and last use of one
    // item, which time_range() asks for.
    return {
        index("coffees_id", "coffees USING btree (id)"),
        index("decaf_coffees_id", "decaf_coffees USING btree (id)"),
        index("use_item_time", "use USING btree (item, \"time\")"),
        index("purchase_item", "purchase USING btree (item)"),
        index("roasting_log_roasted_unroasted", "roasting_log USING btree (roasted_id, unroasted_id)"),
        index("invoice_items_invoice", "invoice_items USING btree (invoice_id)"),
    };
}

// With neither version stored, the path is all nine base steps and the sample step. Versions 8 and
// 1 give an empty path, 5 and 1 the three steps from addRoastingSpecification() on, and 8 without
// a sample version the sample step alone.
QList<SchemaStep> SchemaSteps::upgradePath(std::optional<qint64> baseVersion,
                                           std::optional<qint64> sampleVersion)
{
    const QList<SchemaStep> &base = baseSteps();
    QList<SchemaStep> path = base.mid(firstBaseStep(baseVersion, int(base.size())));
    // Goes last because its table inherits from items of the base schema. The feature has a single
    // step, so any version above 0 means it is done.
    if (!sampleVersion || *sampleVersion <= 0)
        path.append(sampleRoasting());
    return path;
}
