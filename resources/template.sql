-- The template of every new account: the schema in its column order and the
-- seed rows. The build runs this file (and seed/collections.sql) into a keyed
-- database that the program carries as a resource; encrypthex() is provided
-- by the builder and enciphers a text with the installation's default key.
--
-- Column kinds: counter -> integer primary key autoincrement; long -> integer;
-- text(n) -> varchar(n); memo -> text; bit -> integer 0/1; double -> real;
-- OLE -> blob; date-time -> text "yyyy-MM-dd HH:mm:ss", NULL for no date.

create table usermsg (id integer primary key autoincrement, username varchar(50), password varchar(50),
  field1 varchar(250), field2 varchar(250), portrait blob, portrait_type varchar(250), boxtext1 text,
  boxtext2 text, docdefpsd varchar(255), opendocform integer default 0, moneypassword varchar(200));

create table databaklist (id integer primary key autoincrement, sfilename varchar(255), createtime text);

create table daystyle (id integer, myname text, mycolor varchar(50), myimg varchar(50),
  selected integer default 0, systemdef integer default 0, username varchar(50), img blob, indexnum integer);

create table doc (id integer primary key autoincrement, dbid integer, dbtype integer, filename varchar(255),
  filedatetime text, filesize varchar(10), fileblob blob);

create table mytask (id integer primary key autoincrement, rctitle text, startdate varchar(10), enddate varchar(10),
  alarmdate text, isalarm integer default 0, progress integer, sxqd integer, jlxq integer, soundfile varchar(250),
  tasklevel integer, activelevel integer, parentid integer, nodelevel integer, text1 text, text2 text, text3 text,
  text4 text, text5 text, sfsxmb integer default 0, minhour integer, maxhour integer, activetype integer,
  days integer, existenddate integer default 0, activedate text, remarck text, f1 varchar(50), f2 varchar(50),
  placenames varchar(250), updatetime text, existfile integer default 0, nodeindex integer, styletype integer,
  startdtime text, enddtime text, daystr varchar(255), activestdate text, cfnum integer, cffs integer default 0,
  title varchar(255), txfs integer, txfstqnum integer, txfstqtype integer, txsyfs integer default 0,
  txxxfs integer default 0, txxxmsg varchar(255), txsjfilename varchar(255), gzhj varchar(255),
  sytime varchar(255), xqjl varchar(255), gzyxj integer, wprnum integer, Achievetime text, inserttime text,
  tagid integer, tagpath text);

create table rwtable (id integer primary key autoincrement, rctitle text, remarkmsg text, startdate text,
  enddate text, styletype integer, soundfile varchar(255), groupid integer, isalarm integer default 0,
  fjnum integer default 0, rwjindw integer, tasklevel integer, activelevel integer, alarmdate text,
  gqwtx integer default 0, txinfo varchar(255), programfile varchar(255), isgroup integer default 0);

create table tasklinkplace (taskid integer, placename varchar(250));

create table taskplaces (placesname varchar(250), subplaces varchar(255), indexnum integer);

create table rcmytask (id integer primary key autoincrement, rctitle text, startdate varchar(10),
  enddate varchar(10), alarmdate text, isalarm integer default 0, progress integer, sxqd integer, jlxq integer,
  soundfile varchar(250), tasklevel integer, activelevel integer, parentid integer, nodelevel integer,
  text1 text, text2 text, text3 text, text4 text, text5 text, sfsxmb integer default 0, minhour integer,
  maxhour integer, activetype integer, days integer, existenddate integer default 0, activedate text,
  remarck text, f1 varchar(50), f2 varchar(50), placenames varchar(250), updatetime text,
  existfile integer default 0, nodeindex integer, styletype integer, startdtime text, enddtime text,
  daystr varchar(255), activestdate text, cfnum integer, cffs integer default 0, title varchar(255),
  txfs integer, txfstqnum integer, txfstqtype integer, txsyfs integer default 0, txxxfs integer default 0,
  txxxmsg varchar(255), txsjfilename varchar(255), isqtsj integer default 0, myfield1 integer default 0,
  myfield2 integer default 0, myfield3 integer default 0, myfield4 varchar(255), tagid integer, tagpath text,
  exdates text);

create table rctable (id integer primary key autoincrement, rctitle text, remarkmsg text, startdate text,
  enddate text, styletype integer, soundfile varchar(255), groupid integer, isalarm integer default 0,
  fjnum integer default 0, rwjindw integer, tasklevel integer, activelevel integer, alarmdate text,
  gqwtx integer default 0, txinfo varchar(255), programfile varchar(255), isgroup integer default 0,
  qvtext1 text, qvtext2 text, qvtext3 text, qvtext4 text, qvtext5 text, isqtsj integer default 0,
  updatetime text, myfield1 integer default 0, myfield2 integer default 0, myfield3 integer default 0,
  myfield4 varchar(255), tagid integer, tagpath text);

create table rctasklinkplace (taskid integer, placename varchar(250));

create table rctaskplaces (placesname varchar(250), subplaces varchar(255), indexnum integer);

create table useraction (id integer primary key autoincrement, useruid integer, linkid integer, titlemsg text,
  typestr text, typeint integer, createdate varchar(20), fjfile blob, flag integer);

create table userinfo (keyid integer primary key autoincrement, nodelevel integer, nodeparentkey integer,
  nodetype integer, nodeindex integer, uname varchar(200), ulevel integer, uwkaddress text, uzw varchar(200),
  unc varchar(200), umtel varchar(50), uxb varchar(50), uwtlp varchar(50), uah text, uhtlp varchar(50),
  utc text, uwcz varchar(50), uzgxl text, uemail varchar(50), ubyyx text, uhtml text, uzczg text,
  uqq varchar(50), uhsr varchar(10), udtfmt varchar(50), uisalart integer default 0, uhjg text, ujtdz text,
  upo text, upoxq text, ujtcy text, ujhjnr varchar(250), jnrtx integer default 0, usg varchar(50),
  utz varchar(50), uahht text, uydah text, uyjsh text, upacs text, ubybz text, utyjx text, uxy text,
  urhxr text, ufz text, upot blob, field1 text, field2 text, field3 text, field4 text, field5 text,
  field6 text, field7 text, field8 text, usx varchar(50), uxx varchar(50), uxz varchar(50), kzfield1 text,
  kzfield2 text, updatedate varchar(50), field9 varchar(255), field10 varchar(255), field11 varchar(255),
  field12 varchar(255), text1 varchar(255), text2 varchar(255), text3 varchar(255), text4 varchar(255),
  text5 varchar(255), text6 varchar(255), text7 varchar(255), text8 varchar(255), text9 varchar(255),
  text10 varchar(255), text11 varchar(255), text12 varchar(255), text13 varchar(255), text14 varchar(255),
  text15 varchar(255), text16 varchar(255), text17 varchar(255), text18 varchar(255), text19 varchar(255),
  text20 varchar(255), text21 varchar(255), text22 varchar(255), text23 varchar(255), text24 varchar(255),
  text25 varchar(255), text26 varchar(255), text27 varchar(255), text28 varchar(255), text29 varchar(255),
  text30 varchar(255), text31 varchar(255), text32 varchar(255), text33 varchar(255), text35 varchar(255),
  text36 varchar(255), text37 varchar(255), text38 varchar(255), text39 varchar(255), text40 varchar(255),
  text44 varchar(255), text45 varchar(255), text46 varchar(255), text47 varchar(255), text48 varchar(255),
  text49 varchar(255), text50 varchar(255), text51 varchar(255), text52 varchar(255), text53 varchar(255),
  text54 varchar(255), text55 varchar(255), text56 varchar(255), text57 varchar(255), activenewtime text,
  linkuser text, inserttime text, updatetime text, readcount integer, txstarttime text, txendtime text,
  alarmtime text, txxhcs integer, txlevel integer, txdaystr varchar(255), mypic blob, pictype varchar(10),
  ubm2 varchar(255), ugj2 varchar(255), usf2 varchar(255), lxtime text, glrq text, ylrq text,
  jnrfmt varchar(255), srtxsj integer, jnrtxsj integer, jnrylrq varchar(10), jnrmd varchar(5), srmd varchar(5));

create table userlinkplace (keyid integer, placename varchar(255));

create table userplaces (placename varchar(255), indexnum integer);

create table userpic (id integer primary key autoincrement, useruid integer, titlemsg text, filename varchar(250),
  fjfile blob, filetype integer);

create table usertable (id integer primary key autoincrement, title text, startdate text, enddate text,
  alarmtime text, groupid integer, gqwtx integer default 0);

create table usernote (keyid integer, nodetitle text, nodelevel integer, nodeparentkey integer,
  nodetype varchar(1), nodeindex integer, createdate text, updatedate text, placenames varchar(250),
  isjm varchar(10), txtime text, soundfile varchar(250), gqwtx integer default 0);

create table notelinkplace (noteid integer, placename varchar(250));

create table noteplaces (placesname varchar(250), subplaces varchar(255), indexnum integer);

create table target (id integer primary key autoincrement, pid integer, nodelevel integer, nodeindex integer,
  tagname varchar(250), startdate text, enddate text, tagstate varchar(50), tagjd integer, taglx varchar(50),
  tagjb varchar(50), taglh text, tagzj text, tagimg blob, imgtype varchar(10), imgchk integer default 0,
  insertdate text, updatedate text, overdate text);

create table taruser (uid integer, uname varchar(50), tagid integer);

create table newnote (keyid integer primary key autoincrement, nodetitle text, remark text, nodelevel integer,
  nodeparentkey integer, nodetype integer, nodeindex integer, createdate text, updatedate text,
  placenames varchar(250), soundfile varchar(250), txtime text, gqwtx integer default 0, nexttxtime text,
  jgfz integer, istx integer default 0, istimetx integer default 0, stime varchar(8), etime varchar(8),
  tagid integer, tagpath text);

create table newnoteplaces (id integer, placesname varchar(250), indexnum integer);

create table dydoc (id integer, title text, createdate text, updatedate text, filemsg blob, nodelevel integer,
  parentid integer, indexnum integer, nodetype varchar(1), imgfiles blob, bhdoc integer default 0,
  bhpsd varchar(50), docmode integer, tagid integer, tagpath text);

create table doclinkplace (docid integer, placename varchar(255));

create table docplaces (placesname varchar(250), subplaces varchar(255), indexnum integer);

create table moneylist (id integer primary key autoincrement, tagid integer, tagpath varchar(255), xmlx integer,
  xmname varchar(250), szrq text, remark text, srje real, zcje real, jtcy varchar(100));

create table moneytype (id integer primary key autoincrement, pid integer, nodelevel integer, indexnum integer,
  xmtype integer, xmname varchar(250));

create table moneyuser (id integer primary key autoincrement, indexnum integer, xmname varchar(250));

create table psdbox (id integer primary key autoincrement, boxtype text, boxtitle text, boxname text,
  boxpsd1 text, boxpsd2 text, boxurl text, boxremark text, updatetime text, psdwordtow varchar(255));

create table psdboxplace (psdboxid integer, placename varchar(255), indexnum integer);

create table psdboxpls (plname varchar(255), indexnum integer);

create table mz_mrmy (keyid integer, nodetitle text, nodelevel integer, nodeparentkey integer,
  nodetype varchar(1), nodeindex integer);

create table quillmarchinfo (keyid integer, nodetitle text, nodelevel integer, nodeparentkey integer,
  nodetype varchar(1), nodeindex integer, createdate text, updatedate text, msgfiles blob, imgfiles blob);

-- What the last sync pass saw of each record it exchanged with a
-- collection of the item store (the vdir folder), per collection (folder:
-- the mark the collection keeps; '' for the UIDs the iCalendar export gave
-- out): a row's UID and file, both sides' times, what the row held of the
-- values the pass compares it by (rowheld) and the values both sides held
-- when they last agreed (agreed).
create table syncstate (kind varchar(20), recid integer, uid varchar(255), filename varchar(255), itemtime text,
  filestamp varchar(60), rowtime text, rowheld text, folder varchar(255) not null default '', agreed text,
  unique (kind, folder, recid));

-- Seed rows.

insert into usermsg (id, field1, opendocform) values (2, '520', 0);

insert into daystyle (id, myname, mycolor, myimg, selected, systemdef, indexnum) values
  (1, encrypthex('无'), 'clWhite', '无.ico', 1, 0, 0),
  (2, encrypthex('重要'), '$008080FF', '重要.ico', 1, 0, 0),
  (3, encrypthex('约会'), '$00FF9BCD', '约会.ico', 1, 0, 0),
  (4, encrypthex('电话'), '$00DBDBB7', '电话.ico', 1, 0, 0),
  (8, encrypthex('邮件'), '$00FFC993', '邮件.ico', 1, 0, 0),
  (9, encrypthex('会议'), '$009BBCFF', '会议.ico', 1, 0, 0),
  (10, encrypthex('出差'), '$00FFFF95', '出差.ico', 1, 0, 0),
  (11, encrypthex('家庭'), '$008080FF', '家庭.ico', 1, 0, 0),
  (12, encrypthex('运动'), '$0037FF37', '运动.ico', 1, 0, 0);

-- The account book's categories: income tops, then the expense tops with
-- 交通 first (id 9), then the expense children under 交通, 饮食, 服饰美容,
-- 日常开支 and 教育培训.
insert into moneytype (id, pid, nodelevel, indexnum, xmtype, xmname) values
  (1, 0, 0, 0, 0, '工资'), (2, 0, 0, 1, 0, '奖金'), (3, 0, 0, 2, 0, '分红'), (4, 0, 0, 3, 0, '投资收入'),
  (5, 0, 0, 4, 0, '礼金'), (6, 0, 0, 5, 0, '兼职'), (7, 0, 0, 6, 0, '借入款'), (8, 0, 0, 7, 0, '其它收入'),
  (9, 0, 0, 0, 1, '交通'),
  (10, 0, 0, 1, 1, '饮食'), (11, 0, 0, 2, 1, '服饰美容'), (12, 0, 0, 3, 1, '日常开支'),
  (13, 0, 0, 4, 1, '教育培训'), (14, 0, 0, 5, 1, '通讯电话费'), (15, 0, 0, 6, 1, '文化/娱乐'),
  (16, 0, 0, 7, 1, '卫生医疗费'), (17, 0, 0, 8, 1, '孝敬父母'), (18, 0, 0, 9, 1, '子女培养'),
  (19, 0, 0, 10, 1, '人情往来'), (20, 0, 0, 11, 1, '借出款'), (21, 0, 0, 12, 1, '其他开支'),
  (22, 9, 1, 0, 1, '违章交通'), (23, 9, 1, 1, 1, '汽油费'), (24, 9, 1, 2, 1, '公共交通'),
  (25, 9, 1, 3, 1, '停车过路'), (26, 9, 1, 4, 1, '车辆维护'),
  (27, 10, 1, 5, 1, '工作餐'), (28, 10, 1, 6, 1, '聚餐请客'), (29, 10, 1, 7, 1, '蔬菜水果'),
  (30, 11, 1, 0, 1, '衣服'), (31, 11, 1, 1, 1, '鞋类'), (32, 11, 1, 2, 1, '护肤品'), (33, 11, 1, 3, 1, '其他'),
  (34, 12, 1, 0, 1, '水费'), (35, 12, 1, 1, 1, '电费'), (36, 12, 1, 2, 1, '房租'), (37, 12, 1, 3, 1, '燃气费'),
  (38, 12, 1, 4, 1, '物业管理费'), (39, 12, 1, 5, 1, '生活用品'),
  (40, 13, 1, 0, 1, '英语'), (41, 13, 1, 1, 1, '会计');
