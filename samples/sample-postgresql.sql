-- Posting of the sample enterprise: orders post into a small stock ledger (a header
-- per customer and store with the earliest business date, a detail row per order line) through a
-- stored procedure that the ledger's definition supplies the first time it is missing.
-- Runs after sample.sql.

-- The order's posting columns: business date, store, who posted and when.
alter table t_order add column trantime timestamp;
alter table t_order add column storeid integer;
alter table t_order add column jzr varchar(100);
alter table t_order add column jzsj timestamp;
update t_order set trantime = orderdate, storeid = case when orderid = 3 then 2 else 1 end;

-- The ledger: header and details.
create table t_stock (
    stockid serial primary key,
    specinfo varchar(300),
    customerid integer,
    storeid integer,
    trantime timestamp(0),
    qty numeric(18,3) default 0
);
create table t_stockline (
    stocklineid serial primary key,
    stockid integer,
    entityid integer,
    ywid integer,
    product varchar(100),
    qty numeric(18,3)
);

-- The ledger entity and its posting service; the order's posting definition and requirement.
insert into s_entity (entityid, packageid, ecode, ename, typecurver, tranmemo, entitydef, entitymemo, createby, createtime, modifyby, modifytime, estatus) values (31, 2, 'STOCK', '库存台账', '6.1', 't_stock.stockid', '<ENTITYDEF MAINTABLE="t_stock"/>', '库存台账：表头与明细', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (313, 31, 'DATA', '台账数据', '<ATTRIBUTE TYPE="DS" PROGID=""><TABLES MAINTABLE="t_stock"><TABLE CODE="t_stock" IDCOL="stockid"/><TABLE CODE="t_stockline" IDCOL="stocklineid"/></TABLES></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (314, 31, 'POST', '库存过账', '<ATTRIBUTE TYPE="PS" PROGID=""><PROCESS IDCOLS="customerid~storeid" TRANIDNAME="ywid" YWSL="qty" LEAVECANCEL="FALSE" BOOKPROC="qv_stockbook" UNBOOKPROC="qv_stockunbook" IDERI=".CUSTOMER~[仓库]"><PROCEDURE CODE="qv_stockbook">create function qv_stockbook(errorcontinue integer) returns integer language plpgsql as $$
declare n integer;
begin
  insert into "#errormessage" (titleid, entityid, tranid, msg) select l.stockid, l.entityid, l.ywid, ''数量不能为负'' from t_stockline l where l.qty &lt; 0;
  update t_stock set qty = (select coalesce(sum(l.qty), 0) from t_stockline l where l.stockid = t_stock.stockid);
  select count(*) into n from "#errormessage";
  if n &gt; errorcontinue then return -1; end if;
  return 0;
end $$</PROCEDURE><PROCEDURE CODE="qv_stockunbook">create function qv_stockunbook(errorcontinue integer) returns integer language plpgsql as $$
begin
  update t_stock set qty = (select coalesce(sum(l.qty), 0) from t_stockline l where l.stockid = t_stock.stockid);
  return 0;
end $$</PROCEDURE></PROCESS></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (311, 2, 'POST', '订单过账', '<ATTRIBUTE TYPE="PS" PROGID=""><TRANREQS REQAUDIT="FALSE"><TRANREQ ERI=".ORDER.STOCKREQ"/></TRANREQS></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (312, 2, 'STOCKREQ', '订单出库', '<ATTRIBUTE TYPE="PS" PROGID="" SVRERI=".STOCK.POST"><PROCESS><SQLMAIN>select t_order.customerid, coalesce(t_order.storeid, 1) as storeid, coalesce(t_order.trantime, t_order.orderdate) as trantime from t_order where :IDCON</SQLMAIN><SQLSUB>insert into t_stockline (stockid, entityid, ywid, product, qty) select t_stock.stockid, :ENTITYID, t_order.orderid, t_orderline.product, t_orderline.qty from t_order, t_orderline, t_stock where :IDCON and t_orderline.orderid = t_order.orderid and t_stock.customerid = t_order.customerid and t_stock.storeid = coalesce(t_order.storeid, 1)</SQLSUB></PROCESS></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
-- The order's edit form posts the saved order when the save asks for it.
update s_attribute set attributedef = replace(attributedef, '</EDITDS>', '<TRANJZ ERI=".ORDER.POST" ACTION="DEFAULT"/></EDITDS>') where attributeid = 7;

-- The ledger as a core business for the entity wizard's posting definitions: TRAN is the
-- ledger's posting service as POST has it, its PROCESS also naming the title keys (matched on
-- the ledger's head), the quantity and the product of a posted document's line; the lines take
-- the further columns a generated detail statement fills.
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) select 1261, 31, 'TRAN', '库存记账', replace(attributedef, '</PROCESS>', '<KEY COL="customerid" VALUE="" COLFIELD="t_stock.customerid"/><KEY COL="storeid" VALUE="" COLFIELD="t_stock.storeid"/><YWL COL="qty" VALUE=""/><ADD COL="product" VALUE="t_wizdocline.product"/></PROCESS>'), '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1 from s_attribute where attributeid = 314;
alter table t_stockline add column xh integer;
alter table t_stockline add column trantime timestamp;
alter table t_stockline add column mxywid integer;
alter table t_stockline add column ecode varchar(30);
alter table t_stockline add column tranmemo varchar(200);
