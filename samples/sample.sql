-- The sample enterprise QVDEMO: model rows, users, a numbering rule and a few business rows.
-- Plain SQL that runs on SQLite and PostgreSQL alike, after the schema script of the engine.

-- Business tables of the two entities (their main tables carry the record status columns).
create table t_customer (
    customerid integer primary key,
    ecode varchar(30),
    ename varchar(100),
    phone varchar(40),
    estatus integer, auditby varchar(100), audittime timestamp,
    lockstatus varchar(1), lockby varchar(100), locktime timestamp,
    closestatus varchar(1), closeby varchar(100), closetime timestamp, xstatus integer,
    createby varchar(100), createtime timestamp, modifyby varchar(100), modifytime timestamp
);
create table t_order (
    orderid integer identity primary key,
    ecode varchar(30),
    orderdate timestamp,
    customerid integer,
    amount numeric(18,2),
    memo varchar(200),
    estatus integer, auditby varchar(100), audittime timestamp,
    lockstatus varchar(1), lockby varchar(100), locktime timestamp,
    closestatus varchar(1), closeby varchar(100), closetime timestamp, xstatus integer,
    createby varchar(100), createtime timestamp, modifyby varchar(100), modifytime timestamp
);
create table t_orderline (
    orderlineid integer identity primary key,
    orderid integer,
    lineno integer,
    product varchar(100),
    qty numeric(18,3),
    price numeric(18,2),
    amount numeric(18,2),
    headid integer,
    attachname varchar(100),
    attachment text
);
create index ix_t_orderline_orderid on t_orderline (orderid);
-- Who looked at the large orders: the pre-statement of ORDER.LARGE writes a row per read.
create table t_orderview (
    viewer varchar(100),
    host varchar(100)
);

-- Packages: the enterprise row (entity 0), base data, sales, system.
insert into s_entity (entityid, packageid, ecode, ename, typecurver, createby, createtime, modifyby, modifytime, estatus) values (0, null, 'ENTERPRISE', '示例企业', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
-- The enterprise definition: its model ID (the local folder's name), its name, and the hosts that
-- may upload to the definition repository when it serves as the home enterprise.
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (8, 0, 'DEFAULT', '企业定义', '<ATTRIBUTE TYPE="PS" PROGID=""><METAID>QVDEMO</METAID><NAME>示例企业</NAME><UPLOAD>localhost~127.0.0.1</UPLOAD></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
-- The enterprise's start view, which the client opens after a login without a command of its own.
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (48, 0, 'VIEW', '企业首页', '<ATTRIBUTE TYPE="PS" PROGID="PPBROWSERSVR"/>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_package (packageid, s_p_packageid, ecode, ename, createby, createtime, modifyby, modifytime, estatus) values (1, null, 'BASE', '基础资料', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_package (packageid, s_p_packageid, ecode, ename, createby, createtime, modifyby, modifytime, estatus) values (2, null, 'SALES', '销售管理', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_package (packageid, s_p_packageid, ecode, ename, createby, createtime, modifyby, modifytime, estatus) values (3, null, 'SYSTEM', '系统管理', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);

-- Entities with their attributes and actions.
insert into s_entity (entityid, packageid, ecode, ename, typecurver, tranmemo, entitydef, entitymemo, createby, createtime, modifyby, modifytime, estatus) values (1, 1, 'CUSTOMER', '客户', '6.1', 't_customer.customerid', '<ENTITYDEF MAINTABLE="t_customer"/>', '客户资料', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_entity (entityid, packageid, ecode, ename, typecurver, tranmemo, entitydef, entitymemo, createby, createtime, modifyby, modifytime, estatus) values (2, 2, 'ORDER', '销售订单', '6.1', 't_order.orderid', '<ENTITYDEF MAINTABLE="t_order"/>', '销售订单：单头与明细', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (1, 1, 'DATA', '客户数据', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE VERSION=""><SQL>select customerid, ecode, ename, phone, estatus from t_customer</SQL><PRESQL/><IDCOLS>customerid</IDCOLS><UPDATE TABLE="t_customer" WHERECOL="customerid"/><COLUMNS><COL CODE="customerid" DBNAME="t_customer.customerid" DATATYPE="3" NAME="ID" GENERATED="FALSE"/><COL CODE="ecode" DBNAME="t_customer.ecode" DATATYPE="1" NAME="客户编号" GENERATED="FALSE"/><COL CODE="ename" DBNAME="t_customer.ename" DATATYPE="1" NAME="客户名称" GENERATED="FALSE"/><COL CODE="phone" DBNAME="t_customer.phone" DATATYPE="1" NAME="电话" GENERATED="FALSE"/><COL CODE="estatus" DBNAME="t_customer.estatus" DATATYPE="3" NAME="状态" GENERATED="FALSE"/></COLUMNS><PARAMS><PARAM CODE="customerid" DATATYPE="3" NAME="ID"/><CONCOLS>ecode~ename</CONCOLS></PARAMS></RETRIEVE><TABLES MAINTABLE="t_customer"><TABLE CODE="t_customer" IDCOL="customerid"/></TABLES></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (2, 1, 'BROWSEDS', '客户列表', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE><SQL>select customerid, ecode, ename, phone from t_customer where estatus = 1</SQL><IDCOLS>customerid</IDCOLS><COLUMNS><COL CODE="customerid" DBNAME="t_customer.customerid" DATATYPE="3" NAME="ID" GENERATED="FALSE"/><COL CODE="ecode" DBNAME="t_customer.ecode" DATATYPE="1" NAME="客户编号" GENERATED="FALSE"/><COL CODE="ename" DBNAME="t_customer.ename" DATATYPE="1" NAME="客户名称" GENERATED="FALSE"/></COLUMNS></RETRIEVE></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (3, 1, 'EDIT', '客户编辑', '<ATTRIBUTE TYPE="PS" PROGID="PPEDITSVR" SVRERI=""><DATASETS><DATASET CODE="DATA" ERI=".CUSTOMER.DATA" MAIN="TRUE"/></DATASETS></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (4, 2, 'DATA', '订单数据', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE VERSION=""><SQL>select t_order.orderid, t_order.ecode, t_order.orderdate, t_order.customerid, t_customer.ename as customername, t_order.amount, t_order.memo, t_order.estatus from t_order left outer join t_customer on t_customer.customerid = t_order.customerid</SQL><PRESQL/><IDCOLS>orderid</IDCOLS><UPDATE TABLE="t_order" WHERECOL="orderid"/><COLUMNS><COL CODE="orderid" DBNAME="t_order.orderid" DATATYPE="3" NAME="ID" GENERATED="FALSE"/><COL CODE="ecode" DBNAME="t_order.ecode" DATATYPE="1" NAME="订单号" GENERATED="FALSE"/><COL CODE="orderdate" DBNAME="t_order.orderdate" DATATYPE="11" NAME="订单日期" GENERATED="FALSE"/><COL CODE="customerid" DBNAME="t_order.customerid" DATATYPE="3" NAME="客户" GENERATED="FALSE"/><COL CODE="customername" DBNAME="t_customer.ename" DATATYPE="1" NAME="客户名称" GENERATED="FALSE"/><COL CODE="amount" DBNAME="t_order.amount" DATATYPE="6" NAME="金额" GENERATED="FALSE"/><COL CODE="memo" DBNAME="t_order.memo" DATATYPE="1" NAME="备注" GENERATED="FALSE"/><COL CODE="estatus" DBNAME="t_order.estatus" DATATYPE="3" NAME="状态" GENERATED="FALSE"/></COLUMNS><PARAMS><PARAM CODE="orderid" DATATYPE="3" NAME="ID"/><CONCOLS>ecode~orderdate~customername</CONCOLS></PARAMS><SUBDS CODE="LINES" ERI=".ORDER.LINES" ALIAS=""><RETRIEVEPARAM CODE="orderid" VALUE="orderid"/></SUBDS></RETRIEVE><TABLES MAINTABLE="t_order"><TABLE CODE="t_order" IDCOL="orderid"/><TABLE CODE="t_orderline" IDCOL="orderlineid"/></TABLES></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (5, 2, 'LINES', '订单明细', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE><SQL>select orderlineid, orderid, lineno, product, qty, price, amount from t_orderline where orderid = :orderid order by lineno</SQL><IDCOLS>orderlineid</IDCOLS><UPDATE TABLE="t_orderline" WHERECOL="orderlineid"/><COLUMNS><COL CODE="orderlineid" DBNAME="t_orderline.orderlineid" DATATYPE="3" NAME="ID" GENERATED="FALSE"/><COL CODE="orderid" DBNAME="t_orderline.orderid" DATATYPE="3" NAME="订单" GENERATED="FALSE"/><COL CODE="lineno" DBNAME="t_orderline.lineno" DATATYPE="3" NAME="行号" GENERATED="FALSE"/><COL CODE="product" DBNAME="t_orderline.product" DATATYPE="1" NAME="产品" GENERATED="FALSE"/><COL CODE="qty" DBNAME="t_orderline.qty" DATATYPE="6" NAME="数量" GENERATED="FALSE"/><COL CODE="price" DBNAME="t_orderline.price" DATATYPE="6" NAME="单价" GENERATED="FALSE"/><COL CODE="amount" DBNAME="t_orderline.amount" DATATYPE="6" NAME="金额" GENERATED="FALSE"/></COLUMNS><PARAMS><PARAM CODE="orderid" DATATYPE="3" NAME="订单"/></PARAMS></RETRIEVE><ALIASES><ALIAS CODE="" NAME="按订单"/></ALIASES></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (6, 2, 'BROWSEDS', '订单列表', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE><SQL>select orderid, ecode, orderdate, amount, estatus from t_order</SQL><IDCOLS>orderid</IDCOLS><COLUMNS><COL CODE="orderid" DBNAME="t_order.orderid" DATATYPE="3" NAME="ID" GENERATED="FALSE"/><COL CODE="ecode" DBNAME="t_order.ecode" DATATYPE="1" NAME="订单号" GENERATED="FALSE"/><COL CODE="orderdate" DBNAME="t_order.orderdate" DATATYPE="11" NAME="订单日期" GENERATED="FALSE"/><COL CODE="amount" DBNAME="t_order.amount" DATATYPE="6" NAME="金额" GENERATED="FALSE"/><COL CODE="estatus" DBNAME="t_order.estatus" DATATYPE="3" NAME="状态" GENERATED="FALSE"/></COLUMNS></RETRIEVE><ALIASES><ALIAS CODE="DEFAULT" NAME="全部"/></ALIASES></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (50, 2, 'LARGE', '大额订单', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE><PRESQL>insert into t_orderview (viewer, host) values (''{UserCode}'', ''{_HOSTNAME}'')</PRESQL><SQL>select orderid, ecode, amount, (select count(*) from t_orderview) as views from t_order where amount &gt;= {100 + 50}</SQL><IDCOLS>orderid</IDCOLS><COLUMNS><COL CODE="orderid" DBNAME="t_order.orderid" DATATYPE="3" NAME="ID" GENERATED="FALSE"/><COL CODE="ecode" DBNAME="t_order.ecode" DATATYPE="1" NAME="订单号" GENERATED="FALSE"/><COL CODE="amount" DBNAME="t_order.amount" DATATYPE="6" NAME="金额" GENERATED="FALSE"/><COL CODE="views" DBNAME="views" DATATYPE="3" NAME="查看次数" GENERATED="FALSE" FORMULA="DBSQLVALUE(&apos;select count(*) from t_orderview where viewer = &apos;&apos;admin&apos;&apos;&apos;)"/></COLUMNS></RETRIEVE><ALIASES><ALIAS CODE="DEFAULT" NAME="全部"/></ALIASES></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (7, 2, 'EDIT', '订单编辑', '<ATTRIBUTE TYPE="PS" PROGID="PPEDITSVR" SVRERI=""><DATASETS><EDITDS CHECKSTATUS="TRUE"><DATASET CODE="DATA" ERI=".ORDER.EDITHEAD" MAIN="TRUE"><AUTONOCOL><COL CODE="ecode" FORMAT="&apos;SO&apos; + SN(&apos;BILLNO&apos;)" DISTINCT="TRUE"/></AUTONOCOL><DISTINCTCOLSSVR>ecode</DISTINCTCOLSSVR><ATTENDEES/><REFCOLS/></DATASET><DATASET CODE="LINES" ERI=".ORDER.EDITLINES" PARENT="DATA"><ATTENDEES><ATTENDEE CODECOL="attachname" BLOBFIELD="attachment" FILEPATHEXP="&apos;orders/&apos; + attachname" NOTSAVEINFIELD="TRUE"/></ATTENDEES><REFCOLS><COL COLCODE="headid" REFCOLCODE="orderid" SOURCE="1"/></REFCOLS></DATASET><POSTSAVE><ACTIONS><LOCK ERI=".ORDER" IDDSINDEX="1" IDFIELD="orderid" STATUS="1"/></ACTIONS><POSTCONS><POSTCON CONDSERI=".ORDER.EDITCHECK" MESSAGE="&apos;数量不大于零的明细行数:&apos; + badlines"><EXPRESSION>badlines == 0</EXPRESSION><PARAMS><PARAM CODE="orderid" DSINDEX="1" EXPRESSION="orderid"/></PARAMS></POSTCON></POSTCONS></POSTSAVE></EDITDS><RELATIONS><RELATION ISEDITOR="TRUE" MASTERTYPE="EDIT" MASTERINDEX="1" DSINDEX="2" RELFIELDS="orderid=orderid"/></RELATIONS><IDPARAMCODE EDIT="orderid"/></DATASETS><SN CODE="BILLNO" FIELD="ecode" FORMAT="SO{yyyymm}-{SN:4}"/><COMMANDS><PS><AUDIT><BEF><CONTENT><![CDATA[var id = parseInt(Script.Params.Values["EntityID"], 10);
if (isNaN(id)) { Script.Message = "请选择订单"; Script.ReturnValue = true; }
else if (DB.GetValue("select estatus from t_order where orderid = " + id) == "7") { Script.Message = "订单已审核"; Script.ReturnValue = true; }
else Script.Message = "订单" + DB.GetValue("select ecode from t_order where orderid = " + id) + ";";]]></CONTENT></BEF><AFT><CONTENT><![CDATA[var id = parseInt(Script.Params.Values["EntityID"], 10);
if (isNaN(id) || DB.GetValue("select estatus from t_order where orderid = " + id) != "7") { Script.Message = "订单未审核"; Script.ReturnValue = true; }
else Script.Message = "订单已审核";]]></CONTENT></AFT></AUDIT></PS></COMMANDS></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
-- The order's edit form reads and writes through these: the header, its lines and the check after a save.
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (60, 2, 'EDITHEAD', '订单编辑单头', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE VERSION=""><SQL>select orderid, ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, xstatus, createby, createtime, modifyby, modifytime from t_order where orderid = :orderid</SQL><PRESQL/><IDCOLS>orderid</IDCOLS><UPDATE TABLE="t_order" WHERECOL="orderid"/><COLUMNS><COL CODE="orderid" DBNAME="t_order.orderid" DATATYPE="3" NAME="ID" GENERATED="TRUE"/><COL CODE="ecode" DBNAME="t_order.ecode" DATATYPE="1" NAME="订单号" GENERATED="FALSE"/><COL CODE="orderdate" DBNAME="t_order.orderdate" DATATYPE="11" NAME="订单日期" GENERATED="FALSE"/><COL CODE="customerid" DBNAME="t_order.customerid" DATATYPE="3" NAME="客户" GENERATED="FALSE"/><COL CODE="amount" DBNAME="t_order.amount" DATATYPE="6" NAME="金额" GENERATED="FALSE"/><COL CODE="memo" DBNAME="t_order.memo" DATATYPE="1" NAME="备注" GENERATED="FALSE"/><COL CODE="estatus" DBNAME="t_order.estatus" DATATYPE="3" NAME="状态" GENERATED="FALSE"/><COL CODE="lockstatus" DBNAME="t_order.lockstatus" DATATYPE="1" NAME="锁定" GENERATED="FALSE"/><COL CODE="closestatus" DBNAME="t_order.closestatus" DATATYPE="1" NAME="关闭" GENERATED="FALSE"/><COL CODE="xstatus" DBNAME="t_order.xstatus" DATATYPE="3" NAME="扩展状态" GENERATED="FALSE"/><COL CODE="createby" DBNAME="t_order.createby" DATATYPE="1" NAME="创建人" GENERATED="FALSE"/><COL CODE="createtime" DBNAME="t_order.createtime" DATATYPE="11" NAME="创建时间" GENERATED="FALSE"/><COL CODE="modifyby" DBNAME="t_order.modifyby" DATATYPE="1" NAME="修改人" GENERATED="FALSE"/><COL CODE="modifytime" DBNAME="t_order.modifytime" DATATYPE="11" NAME="修改时间" GENERATED="FALSE"/></COLUMNS><PARAMS><PARAM CODE="orderid" DATATYPE="3" NAME="ID"/></PARAMS></RETRIEVE></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (61, 2, 'EDITLINES', '订单编辑明细', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE><SQL>select orderlineid, orderid, lineno, product, qty, price, amount, headid, attachname, attachment from t_orderline where orderid = :orderid order by lineno</SQL><IDCOLS>orderlineid</IDCOLS><UPDATE TABLE="t_orderline" WHERECOL="orderlineid"/><COLUMNS><COL CODE="orderlineid" DBNAME="t_orderline.orderlineid" DATATYPE="3" NAME="ID" GENERATED="TRUE"/><COL CODE="orderid" DBNAME="t_orderline.orderid" DATATYPE="3" NAME="订单" GENERATED="FALSE"/><COL CODE="lineno" DBNAME="t_orderline.lineno" DATATYPE="3" NAME="行号" GENERATED="FALSE"/><COL CODE="product" DBNAME="t_orderline.product" DATATYPE="1" NAME="产品" GENERATED="FALSE"/><COL CODE="qty" DBNAME="t_orderline.qty" DATATYPE="6" NAME="数量" GENERATED="FALSE"/><COL CODE="price" DBNAME="t_orderline.price" DATATYPE="6" NAME="单价" GENERATED="FALSE"/><COL CODE="amount" DBNAME="t_orderline.amount" DATATYPE="6" NAME="金额" GENERATED="FALSE"/><COL CODE="headid" DBNAME="t_orderline.headid" DATATYPE="3" NAME="单头" GENERATED="FALSE"/><COL CODE="attachname" DBNAME="t_orderline.attachname" DATATYPE="1" NAME="附件名称" GENERATED="FALSE"/><COL CODE="attachment" DBNAME="t_orderline.attachment" DATATYPE="16" NAME="附件" GENERATED="FALSE"/></COLUMNS><PARAMS><PARAM CODE="orderid" DATATYPE="3" NAME="订单"/></PARAMS></RETRIEVE></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (62, 2, 'EDITCHECK', '订单保存检查', '<ATTRIBUTE TYPE="DS" PROGID="PPDOMAINDATASETSVR"><RETRIEVE><SQL>select count(*) as badlines from t_orderline where orderid = :orderid and qty &lt;= 0</SQL><COLUMNS><COL CODE="badlines" DBNAME="badlines" DATATYPE="3" NAME="数量不大于零的明细行数" GENERATED="FALSE"/></COLUMNS><PARAMS><PARAM CODE="orderid" DATATYPE="3" NAME="订单"/></PARAMS></RETRIEVE></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (1, 3, 'NEW', '新增', '<ACTION RIGHT="TRUE" DISABLECMDS=""/>', '', '1', '', '', '6.1', '', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (2, 3, 'MODIFY', '修改', '<ACTION RIGHT="TRUE" DISABLECMDS=""/>', '', '1', '', '', '6.1', '', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (3, 3, 'DELETE', '删除', '<ACTION RIGHT="TRUE" DISABLECMDS="SAVE"/>', '', '1', '', '', '6.1', '', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (4, 7, 'NEW', '新增', '<ACTION RIGHT="TRUE" DISABLECMDS=""/>', '', '1', '', 'BILL', '6.1', 'NEW', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (5, 7, 'MODIFY', '修改', '<ACTION RIGHT="TRUE" DISABLECMDS=""/>', '', '1', '', '', '6.1', '', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (6, 7, 'AUDIT', '审核', '<ACTION RIGHT="TRUE" DISABLECMDS="SAVE~DELETE"><COMMANDS><PS><AUDIT><BEF><CONTENT><![CDATA[Script.Message = "明细" + DB.GetValue("select count(*) from t_orderline where orderid = " + parseInt(Script.Params.Values["EntityID"], 10)) + "行";]]></CONTENT></BEF></AUDIT></PS></COMMANDS></ACTION>', '', '1', '', 'BILL', '6.1', 'AUDIT', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (7, 7, 'VIEW', '查看', '<ACTION RIGHT="FALSE" DISABLECMDS="SAVE~DELETE"/>', '', null, '', '', '6.1', '', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (8, 6, 'BROWSE', '浏览', '<ACTION RIGHT="TRUE" DISABLECMDS=""/>', '', '1', '', '', '6.1', '', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);

-- The model's own settings (.MODEL.MODEL): VERSIONING switches the designers' check-out guard on.
insert into s_entity (entityid, packageid, ecode, ename, typecurver, entitydef, entitymemo, createby, createtime, modifyby, modifytime, estatus) values (3, 3, 'MODEL', '模型', '6.1', '', '', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values (9, 3, 'MODEL', '模型设置', '<ATTRIBUTE TYPE="PS" PROGID=""><VERSIONING STATUS="FALSE"/></ATTRIBUTE>', '', '6.1', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);

-- Tables registered by the entities.
insert into s_table (tableid, entityid, ecode, ename) values (1, 1, 't_customer', '客户');
insert into s_table (tableid, entityid, ecode, ename) values (2, 2, 't_order', '销售订单');
insert into s_table (tableid, entityid, ecode, ename) values (3, 2, 't_orderline', '销售订单明细');

-- Roles and rights: role 1 holds every action granted through rights, role 2 works with orders.
insert into s_role (roleid, packageid, ecode, ename, createby, createtime, modifyby, modifytime, estatus) values (1, 3, 'ADMIN', '系统管理员', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_role (roleid, packageid, ecode, ename, createby, createtime, modifyby, modifytime, estatus) values (2, 2, 'SALES', '销售员', '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00', 1);
insert into s_roleaction (roleid, actionid) values (1, 1);
insert into s_roleaction (roleid, actionid) values (1, 2);
insert into s_roleaction (roleid, actionid) values (1, 3);
insert into s_roleaction (roleid, actionid) values (1, 4);
insert into s_roleaction (roleid, actionid) values (1, 5);
insert into s_roleaction (roleid, actionid) values (1, 6);
insert into s_roleaction (roleid, actionid) values (1, 8);
insert into s_roleaction (roleid, actionid) values (2, 4);
insert into s_roleaction (roleid, actionid) values (2, 5);
insert into s_roleaction (roleid, actionid) values (2, 8);

-- Users (passwords in README.md), stored as salted PBKDF2-SHA256 of the trimmed, upper-cased text.
insert into s_dataarea (dataareaid, ecode, ename, dataareadef, xstatus, tranmemo, createby, createtime, modifyby, modifytime, estatus) values (1, 'ALL', '全部数据', '<DATAAREA CODE="ALL" NAME="全部数据"/>', 1, '', 'admin', '2005-01-01', 'admin', '2005-02-02', 1);
insert into s_employee (employeeid, ecode, ename, loginpassword, loginstatus, longinfirstcommand, dataareaid) values (1, 'admin', '系统管理员', '$pbkdf2-sha256$120000$WhyeC30/QqaOAcTXsvmjVg==$hgW8KabMkt/X+l73p0zzFPSb8jHpc7BKQqTnrut4i1Y=', '1', '', null);
insert into s_employee (employeeid, ecode, ename, loginpassword, loginstatus, longinfirstcommand, dataareaid) values (2, 'zhangsan', '张三', '$pbkdf2-sha256$120000$wDtx5ZotT4YX4Lmk1cJvGA==$gzvrgCph8vxllFfZyCij68Njn5rQkE4WvUSiYVx3IBw=', '1', '', 1);
insert into s_employee (employeeid, ecode, ename, loginpassword, loginstatus, longinfirstcommand, dataareaid) values (3, 'lisi', '李四', '$pbkdf2-sha256$120000$jS5KkPYbN8Wg6dSxx/PmKA==$zitpHFX9qFpD5bQHa6oqMDg1MxmbY2itZI26abMJMMs=', '0', '', null);
insert into s_employeerole (roleid, employeeid) values (1, 1);
insert into s_employeerole (roleid, employeeid) values (2, 2);
insert into s_employeerole (roleid, employeeid) values (2, 3);

-- Counters: the model ids carry on after the rows above; order numbers of this month.
insert into s_serialnumber (sncode, currentvalue) values ('@MODEL_ENTITYID', 4);
insert into s_serialnumber (sncode, currentvalue) values ('@MODEL_ATTID', 10);
insert into s_serialnumber (sncode, currentvalue) values ('@MODEL_ACTIONID', 9);
insert into s_serialnumber (sncode, currentvalue) values ('@MODEL_PACKAGEID', 4);
insert into s_serialnumber (sncode, currentvalue) values ('@MODEL_ROLEID', 3);
insert into s_serialnumber (sncode, currentvalue) values ('@ROLEID', 3);
insert into s_serialnumber (sncode, currentvalue) values ('@REPORTINSTANCEID', 1);
insert into s_serialnumber (sncode, currentvalue) values ('.ORDER.EDITBILLNO', 4);
insert into s_sysparams (paramcode, paramvalue) values ('QVDEMO_UPDATEID', '0');

-- A product of the definition repository.
insert into c_cpdn (cpid, ecode, ename) values (1, 'QV6', 'Quorvane 6');

-- Business rows.
insert into t_customer (customerid, ecode, ename, phone, estatus, lockstatus, closestatus, xstatus, createby, createtime, modifyby, modifytime) values (1, 'C001', '华北贸易有限公司', '010-88886666', 1, '0', '0', 1, '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00');
insert into t_customer (customerid, ecode, ename, phone, estatus, lockstatus, closestatus, xstatus, createby, createtime, modifyby, modifytime) values (2, 'C002', '江南电子厂', '0571-86661234', 1, '0', '0', 1, '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00');
insert into t_customer (customerid, ecode, ename, phone, estatus, lockstatus, closestatus, xstatus, createby, createtime, modifyby, modifytime) values (3, 'C003', 'O''Neil Trading', '+1-555-0100', 1, '0', '0', 1, '系统管理员', '2024-01-02 09:00:00', '系统管理员', '2024-01-02 09:00:00');
insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, xstatus, createby, createtime, modifyby, modifytime) values ('SO202401-0001', '2024-01-05 00:00:00', 1, 80.00, '首单', 7, '0', '0', 1, '张三', '2024-01-02 09:00:00', '张三', '2024-01-02 09:00:00');
insert into t_orderline (orderid, lineno, product, qty, price, amount) values (1, 1, '螺丝 M6', 100, 0.50, 50.00);
insert into t_orderline (orderid, lineno, product, qty, price, amount) values (1, 2, '螺母 M6', 100, 0.30, 30.00);
insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, xstatus, createby, createtime, modifyby, modifytime) values ('SO202401-0002', '2024-01-12 00:00:00', 2, 850.00, '', 1, '0', '0', 1, '张三', '2024-01-02 09:00:00', '张三', '2024-01-02 09:00:00');
insert into t_orderline (orderid, lineno, product, qty, price, amount) values (2, 1, '电源模块', 10, 85.00, 850.00);
insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, xstatus, createby, createtime, modifyby, modifytime) values ('SO202401-0003', '2024-01-20 00:00:00', 3, 180.00, '加急', 1, '0', '0', 1, '张三', '2024-01-02 09:00:00', '张三', '2024-01-02 09:00:00');
insert into t_orderline (orderid, lineno, product, qty, price, amount) values (3, 1, 'Cable 2m', 20, 4.50, 90.00);
insert into t_orderline (orderid, lineno, product, qty, price, amount) values (3, 2, 'Adapter', 5, 12.00, 60.00);
insert into t_orderline (orderid, lineno, product, qty, price, amount) values (3, 3, 'Box', 1, 30.00, 30.00);
