-- System tables of an enterprise database (PostgreSQL), with the columns the server reads and writes.
-- Runs once on an empty database; the sample enterprise (samples/) then fills it.

-- Numbers of the login-session rows.
create sequence innerid;

create table s_package (
    packageid integer,
    s_p_packageid integer,
    ecode varchar(50),
    ename varchar(100),
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    estatus integer,
    constraint pk_s_package primary key (packageid)
);

create table s_entity (
    entityid integer,
    packageid integer,
    ecode varchar(50),
    ename varchar(100),
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    estatus integer,
    entitydef text,
    entitymemo text,
    typecurver varchar(20),
    tranmemo varchar(200),
    checkoutby integer,
    checkouttime timestamp(0),
    constraint pk_s_entity primary key (entityid)
);
create index ix_s_entity_ecode on s_entity (ecode);

create table s_attribute (
    attributeid integer,
    entityid integer,
    ecode varchar(50),
    ename varchar(100),
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    estatus integer,
    attributedef text,
    attributememo text,
    typecurver varchar(20),
    constraint pk_s_attribute primary key (attributeid)
);
create index ix_s_attribute_entityid on s_attribute (entityid);

create table s_action (
    actionid integer,
    attributeid integer,
    ecode varchar(50),
    ename varchar(100),
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    estatus integer,
    actiondef text,
    actionmemo text,
    actionright varchar(1),
    typeworking varchar(50),
    typeclass varchar(50),
    typecurver varchar(20),
    typedefine varchar(50),
    constraint pk_s_action primary key (actionid)
);
create index ix_s_action_attributeid on s_action (attributeid);

create table s_role (
    roleid integer,
    packageid integer,
    ecode varchar(50),
    ename varchar(100),
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    estatus integer,
    constraint pk_s_role primary key (roleid)
);

create table s_roleaction (
    roleid integer,
    actionid integer,
    constraint pk_s_roleaction primary key (roleid, actionid)
);
create index ix_s_roleaction_actionid on s_roleaction (actionid);

create table s_dataarea (
    dataareaid integer,
    ecode varchar(50),
    ename varchar(100),
    dataareadef text,
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    estatus integer,
    xstatus integer,
    tranmemo varchar(200),
    constraint pk_s_dataarea primary key (dataareaid)
);

create table s_employee (
    employeeid integer,
    ecode varchar(50),
    ename varchar(100),
    loginpassword varchar(200),
    loginstatus varchar(10),
    longinfirstcommand text,
    dataareaid integer,
    constraint pk_s_employee primary key (employeeid)
);
create index ix_s_employee_ecode on s_employee (ecode);

create table s_employeerole (
    roleid integer,
    employeeid integer,
    constraint pk_s_employeerole primary key (roleid, employeeid)
);
create index ix_s_employeerole_employeeid on s_employeerole (employeeid);

create table s_loginsession (
    sid integer primary key default nextval('innerid'),
    sessionid varchar(100),
    userid integer,
    begintime timestamp(0),
    endtime timestamp(0),
    hostip varchar(50),
    hostmac varchar(50),
    hostname varchar(100),
    sessioninfo text
);
create index ix_s_loginsession_sessionid on s_loginsession (sessionid);

create table s_loginlog (
    loginlogid serial primary key,
    logincode varchar(50),
    loginname varchar(100),
    eventname varchar(50),
    eventtime varchar(30),
    hostip varchar(50),
    hostname varchar(100),
    eventmemo varchar(400),
    hostmac varchar(50)
);

create table s_loginparams (
    employeeid integer,
    paramcode varchar(100),
    paramvalue text,
    constraint pk_s_loginparams primary key (employeeid, paramcode)
);

create table s_sysparams (
    paramcode varchar(200),
    paramvalue text,
    constraint pk_s_sysparams primary key (paramcode)
);

create table s_serialnumber (
    sncode varchar(200),
    currentvalue integer,
    constraint pk_s_serialnumber primary key (sncode)
);

create table s_table (
    tableid integer,
    entityid integer,
    ecode varchar(50),
    ename varchar(100),
    constraint pk_s_table primary key (tableid)
);
create index ix_s_table_entityid on s_table (entityid);

create table s_reportinstance (
    reportinstanceid integer,
    ecode varchar(50),
    ename varchar(100),
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    estatus integer,
    reportinstancedef text,
    reportinstancememo varchar(400),
    reportinstancepath varchar(400),
    reportinstancecontent varchar(1),
    employeeid integer,
    attributeid integer,
    constraint pk_s_reportinstance primary key (reportinstanceid)
);
create index ix_s_reportinstance_employeeid_attributeid on s_reportinstance (employeeid, attributeid);

create table s_editlog (
    editlogid serial primary key,
    attributeid integer,
    employeeid integer,
    begintime timestamp(0),
    endtime timestamp(0),
    tranid bigint,
    ecode varchar(50)
);
create index ix_s_editlog_attributeid_tranid on s_editlog (attributeid, tranid);

create table c_cpdn (
    cpid integer,
    ecode varchar(50),
    ename varchar(100),
    constraint pk_c_cpdn primary key (cpid)
);

create table c_cpst (
    cpstid integer,
    cpid integer,
    ecode varchar(50),
    ename varchar(100),
    estatus integer,
    typecurver varchar(20),
    tranmemo varchar(200),
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    constraint pk_c_cpst primary key (cpstid)
);
create index ix_c_cpst_cpid on c_cpst (cpid);

create table c_stdy (
    cpstdyid integer,
    xbb integer,
    cpstid integer,
    ecode varchar(50),
    ename varchar(100),
    estatus integer,
    tranmemo varchar(200),
    xstatus integer,
    dynr text,
    createby varchar(100),
    createtime timestamp(0),
    modifyby varchar(100),
    modifytime timestamp(0),
    constraint pk_c_stdy primary key (cpstdyid)
);
create index ix_c_stdy_cpstid on c_stdy (cpstid);

create table c_xtsjlx (
    xtsjlxid integer,
    ename varchar(100),
    constraint pk_c_xtsjlx primary key (xtsjlxid)
);

create table t_xtsjfw (
    xtsjfwid integer,
    ecode varchar(50),
    tranmemo varchar(400),
    trantime timestamp(0),
    xtsjlxid integer,
    cpid integer,
    estatus integer,
    constraint pk_t_xtsjfw primary key (xtsjfwid)
);

create table t_xtsjfwmx (
    xtsjfwmxid serial primary key,
    xtsjfwid integer,
    wjmc varchar(200),
    wjlx varchar(1),
    wjlj varchar(400),
    wjnr text
);
create index ix_t_xtsjfwmx_xtsjfwid on t_xtsjfwmx (xtsjfwid);

-- Messages: one row per message (its type, the source record it tells of, its texts), and one
-- row per message and employee with that employee's own status and time of handling.
create table s_message (
    messageid serial primary key,
    messagetype varchar(50),
    messagename varchar(100),
    tranid varchar(50),
    title varchar(200),
    content varchar(2000),
    createby varchar(50),
    createtime timestamp(0),
    modifyby varchar(50),
    modifytime timestamp(0),
    estatus integer
);
create index ix_s_message_type_tranid on s_message (messagetype, tranid);

create table s_messageemployee (
    messageemployeeid serial primary key,
    messageid integer,
    employeeid integer,
    trantime timestamp(0),
    estatus varchar(20)
);
create index ix_s_messageemployee_messageid on s_messageemployee (messageid);
create index ix_s_messageemployee_employeeid on s_messageemployee (employeeid);
-- Workflow definitions: flows on an entity, their objects (1 task, 2 event, 3 gateway), the
-- transitions between objects and the employees or roles allowed on each task.
create table s_wfflow (
    flowid integer,
    ecode varchar(50),
    ename varchar(100),
    entityid integer,
    tranmemo varchar(400),
    mainds varchar(200),
    closestatus varchar(1),
    estatus integer,
    constraint pk_s_wfflow primary key (flowid)
);

create table s_wfObject (
    flobjid integer,
    flowid integer,
    ecode varchar(50),
    ename varchar(100),
    type integer,
    constr varchar(400),
    contstr text,
    idstr varchar(400),
    s_w_flobjid integer,
    operation integer,
    isenforce varchar(10),
    tranmemo varchar(400),
    entityid integer,
    constraint pk_s_wfObject primary key (flobjid)
);
create index ix_s_wfObject_flowid on s_wfObject (flowid);

create table s_wftransition (
    wftransitionid integer,
    flowid integer,
    ecode varchar(50),
    ename varchar(100),
    constr varchar(400),
    flobjid integer,
    s_w_flobjid integer,
    constraint pk_s_wftransition primary key (wftransitionid)
);
create index ix_s_wftransition_flowid on s_wftransition (flowid);

create table s_wfuser (
    wfuserid integer,
    flobjid integer,
    employeeid integer,
    roleid integer,
    constraint pk_s_wfuser primary key (wfuserid)
);
create index ix_s_wfuser_flobjid on s_wfuser (flobjid);

-- Workflow instances: one row per record on its way through a flow, one per object reached, one
-- per transition taken and one per further user of an active task.
create table s_wfFlowInst (
    flowinstid serial primary key,
    flowid integer,
    tranid varchar(50),
    wfstatus integer,
    begintime timestamp(0),
    endtime timestamp(0),
    version integer,
    tranmemo varchar(400),
    estatus integer,
    lockstatus varchar(1)
);
create index ix_s_wfFlowInst_flowid_tranid on s_wfFlowInst (flowid, tranid);

create table s_wfObjectInst (
    wfobjectinstid serial primary key,
    flowinstid integer,
    flobjid integer,
    wfstatus integer,
    begintime timestamp(0),
    endtime timestamp(0),
    employeeid integer,
    tranid varchar(50),
    tranmemo varchar(400),
    estatus integer,
    lockstatus varchar(1)
);
create index ix_s_wfObjectInst_flowinstid on s_wfObjectInst (flowinstid);

create table s_wfTranInst (
    wftraninstid serial primary key,
    flowinstid integer,
    wftransitionid integer,
    wfobjectinstid integer,
    s_w_wfobjectinstid integer
);
create index ix_s_wfTranInst_flowinstid on s_wfTranInst (flowinstid);

create table s_wfUserInst (
    wfuserinstid serial primary key,
    wfobjectinstid integer,
    flowinstid integer,
    employeeid integer
);
create index ix_s_wfUserInst_wfobjectinstid on s_wfUserInst (wfobjectinstid);
create index ix_s_wfUserInst_flowinstid on s_wfUserInst (flowinstid);
