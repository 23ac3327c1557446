-- Indexes on the columns that the reminder polls, the trees and the links
-- look up. Run by the template builder and by every upgrade (each statement
-- on its own; one that fails on an older file is skipped).
create index if not exists ix_mytask_parentid on mytask (parentid);
create index if not exists ix_rwtable_groupid on rwtable (groupid);
create index if not exists ix_rwtable_alarmdate on rwtable (alarmdate);
create index if not exists ix_rctable_groupid on rctable (groupid);
create index if not exists ix_rctable_alarmdate on rctable (alarmdate);
create index if not exists ix_rctable_startdate on rctable (startdate);
create index if not exists ix_usertable_alarmtime on usertable (alarmtime);
create index if not exists ix_usertable_groupid on usertable (groupid);
create index if not exists ix_usernote_txtime on usernote (txtime);
create index if not exists ix_usernote_keyid on usernote (keyid);
create index if not exists ix_newnote_txtime on newnote (txtime);
create index if not exists ix_newnote_istimetx on newnote (istimetx);
create index if not exists ix_tasklinkplace_taskid on tasklinkplace (taskid);
create index if not exists ix_rctasklinkplace_taskid on rctasklinkplace (taskid);
create index if not exists ix_notelinkplace_noteid on notelinkplace (noteid);
create index if not exists ix_doclinkplace_docid on doclinkplace (docid);
create index if not exists ix_userlinkplace_keyid on userlinkplace (keyid);
create index if not exists ix_psdboxplace_psdboxid on psdboxplace (psdboxid);
create index if not exists ix_doc_owner on doc (dbid, dbtype);
create index if not exists ix_useraction_linkid on useraction (linkid, flag);
create index if not exists ix_useraction_useruid on useraction (useruid);
create index if not exists ix_userinfo_parent on userinfo (nodeparentkey);
create index if not exists ix_userpic_useruid on userpic (useruid);
create index if not exists ix_dydoc_parentid on dydoc (parentid);
create index if not exists ix_dydoc_id on dydoc (id);
create index if not exists ix_target_pid on target (pid);
create index if not exists ix_taruser_tagid on taruser (tagid);
create index if not exists ix_moneylist_tagid on moneylist (tagid);
create index if not exists ix_rcmytask_tagid on rcmytask (tagid);
create index if not exists ix_mytask_tagid on mytask (tagid);
create index if not exists ix_rctable_tagid on rctable (tagid);
create index if not exists ix_newnote_tagid on newnote (tagid);
create index if not exists ix_dydoc_tagid on dydoc (tagid);
-- Pending reminders only: the polls read these every 15 seconds, and rows
-- leave them as soon as they are marked fired.
create index if not exists ix_rwtable_pending on rwtable (alarmdate) where gqwtx=0 and rwjindw<>100;
create index if not exists ix_rctable_pending on rctable (alarmdate) where isalarm<>0 and gqwtx=0 and myfield1=0;
create index if not exists ix_rctable_advance on rctable (startdate) where isalarm<>0 and gqwtx=0 and myfield1<>0;
create index if not exists ix_rctable_lead on rctable ((myfield2*myfield3)) where isalarm<>0 and gqwtx=0 and myfield1<>0;
create index if not exists ix_usernote_pending on usernote (txtime) where gqwtx=0;
create index if not exists ix_newnote_pending on newnote (txtime) where gqwtx=0;
-- Interval memos: those not marked yet by their window, and all of them by
-- interval and the minute of the day their repeats fall on (the minute of
-- stime modulo the interval), so a minute's poll looks up only the memos
-- due in it. The earlier index read half of them on every poll. The
-- interval's lower bound is the statements' alone (a second bound in the
-- index's condition made the walk over the intervals start at the first).
drop index if exists ix_newnote_interval;
drop index if exists ix_newnote_interval_due;
create index if not exists ix_newnote_interval_unmarked on newnote (stime, etime) where istimetx<>0 and nodetype=2 and gqwtx=0;
create index if not exists ix_newnote_interval_repeat on newnote (jgfz, ((((cast(substr(stime,1,2) as integer)*60+cast(substr(stime,4,2) as integer))%jgfz)+jgfz)%jgfz), stime, etime) where istimetx<>0 and nodetype=2;
-- The contact group tree reads every row in its stored order on each open
-- of the contacts page.
create index if not exists ix_userinfo_tree on userinfo (nodelevel, nodeindex);
-- The schedule view's window and day tree: occurrences by their end (the
-- start beside it, so the start of a span is tested in the index), contact
-- reminders by their start.
create index if not exists ix_rctable_enddate on rctable (enddate, startdate);
create index if not exists ix_usertable_startdate on usertable (startdate);
-- The occurrences that end on a later day than they start, by their end:
-- the day tree finds those running through a day among them alone.
create index if not exists ix_rctable_spans on rctable (enddate, startdate) where substr(enddate,1,10)>substr(startdate,1,10);
-- The today page's lists, read on every open and switch: the stored moments
-- by the day they begin with (the text sorts as time). Indexed as that
-- expression, so only the statements that ask for it use them and no other
-- statement's plan (or its order of equal rows) changes. And the dream
-- board's goals with a picture.
create index if not exists ix_rctable_endday on rctable (substr(enddate,1,10));
create index if not exists ix_mytask_startday on mytask (substr(startdtime,1,10));
create index if not exists ix_mytask_endday on mytask (substr(enddtime,1,10));
create index if not exists ix_mytask_doneday on mytask (substr(Achievetime,1,10));
create index if not exists ix_usernote_createday on usernote (substr(createdate,1,10));
create index if not exists ix_target_dreamboard on target (id) where imgchk<>0;
-- The memo page's calendar: the days of the shown month that have memos,
-- read on every open and month change, and the memos of a picked day or week.
create index if not exists ix_newnote_memo_created on newnote (createdate) where nodetype=2;
-- The contacts' yearly dates, read by month and day on every open of the
-- today page and the schedule view (and each day the reminders poll): the
-- Gregorian ones by the month and day of the stored day (its characters 6
-- to 10, "yyyy-MM-dd" beginning every stored day), the lunar ones by their
-- stored "MM-DD" key.
create index if not exists ix_userinfo_birthday on userinfo (substr(glrq,6,5));
create index if not exists ix_userinfo_anniversary on userinfo (substr(ujhjnr,6,5));
create index if not exists ix_userinfo_lunarbirthday on userinfo (srmd);
create index if not exists ix_userinfo_lunaranniversary on userinfo (jnrmd);
-- The daily check of the contacts' yearly dates steps through the days of
-- notice in use and finds each one's contacts by the month and day their
-- Gregorian date falls on (the lunar ones by their keys above); an older
-- anniversary kept as "mm-dd" alone is found through the last.
create index if not exists ix_userinfo_birthdaynotice on userinfo (srtxsj, substr(glrq,6,5));
create index if not exists ix_userinfo_anniversarynotice on userinfo (jnrtxsj, substr(ujhjnr,6,5));
create index if not exists ix_userinfo_shortanniversary on userinfo (jnrtxsj) where length(trim(ujhjnr))<=5 and ujhjnr<>'';
-- The collector's rotating lines: the shown rows counted and one of them
-- read at a position, without reading the others' texts.
create index if not exists ix_mz_mrmy_shown on mz_mrmy (nodetype, keyid);
create index if not exists ix_quillmarchinfo_shown on quillmarchinfo (nodetype, keyid);
-- The documents page's calendar list and its marked days: the documents of
-- a month, read on every open of the page and change of month.
create index if not exists ix_dydoc_createmonth on dydoc (substr(createdate,1,7)) where nodetype='2';
-- The account book's records of a period, read on every open of its window
-- and change of period: by the day they were made.
create index if not exists ix_moneylist_day on moneylist (substr(szrq,1,10));
-- An import of contacts checks for those that exist by reading every
-- contact's name once: from this index of the names alone, not from the
-- whole rows. The name leads, so no statement that finds contacts by their
-- type is served by it (their plans and orders stay as they are). (Tasks
-- and schedule items are read from their rows: an index of their subjects
-- would cost every write of many rows more than it saves the import.)
create index if not exists ix_userinfo_importkey on userinfo (uname, nodetype);
-- The contacts page's letter bar: each contact under the letters its name
-- begins with (its first letter, and the pinyin initial of its first
-- Chinese character), a letter's contacts found by its key. Whoever writes
-- a name (the editor, an import, the sync, a rename in the tree, an older
-- program), these triggers mark the contact, and the page works out the
-- marked contacts' letters before it reads a letter. The upgrade marks
-- every contact of an account that had no such table.
create table if not exists userinitial (initial varchar(1) not null, keyid integer not null, primary key (initial, keyid)) without rowid;
create index if not exists ix_userinitial_keyid on userinitial (keyid);
create table if not exists userinitialpending (keyid integer primary key);
create trigger if not exists tr_userinfo_initial_new after insert on userinfo begin insert or ignore into userinitialpending (keyid) values (new.keyid); end;
create trigger if not exists tr_userinfo_initial_renamed after update of uname on userinfo begin insert or ignore into userinitialpending (keyid) values (new.keyid); end;
-- The to-do list's filter menus: the distinct labels in use and the tasks'
-- distinct environments, times and energies, each found as one step along
-- its index from the value before (the non-empty values alone).
create index if not exists ix_tasklinkplace_placename on tasklinkplace (placename) where placename<>'';
create index if not exists ix_mytask_gzhj on mytask (gzhj) where gzhj<>'';
create index if not exists ix_mytask_sytime on mytask (sytime) where sytime<>'';
create index if not exists ix_mytask_xqjl on mytask (xqjl) where xqjl<>'';
-- A delete of many records finds each one's rows below it and its links
-- by these (a memo's sub-memos and labels, a contact's goal links), not by
-- a walk of the whole table per record.
create index if not exists ix_newnote_parent on newnote (nodeparentkey);
create index if not exists ix_newnoteplaces_id on newnoteplaces (id);
create index if not exists ix_taruser_uid on taruser (uid);
create index if not exists ix_mz_mrmy_keyid on mz_mrmy (keyid);
create index if not exists ix_quillmarchinfo_keyid on quillmarchinfo (keyid);
-- A label is renamed, merged and removed across every record that carries
-- it (LabelStore: "where placename=? collate nocase"), and a label's
-- records are found by it ("where placename=?"): both served by the label's
-- name, without case and as written. The account book's members likewise.
create index if not exists ix_tasklinkplace_place on tasklinkplace (placename);
create index if not exists ix_tasklinkplace_placenocase on tasklinkplace (placename collate nocase);
create index if not exists ix_rctasklinkplace_place on rctasklinkplace (placename);
create index if not exists ix_rctasklinkplace_placenocase on rctasklinkplace (placename collate nocase);
create index if not exists ix_notelinkplace_place on notelinkplace (placename);
create index if not exists ix_notelinkplace_placenocase on notelinkplace (placename collate nocase);
create index if not exists ix_doclinkplace_place on doclinkplace (placename);
create index if not exists ix_doclinkplace_placenocase on doclinkplace (placename collate nocase);
create index if not exists ix_userlinkplace_place on userlinkplace (placename);
create index if not exists ix_userlinkplace_placenocase on userlinkplace (placename collate nocase);
create index if not exists ix_psdboxplace_place on psdboxplace (placename);
create index if not exists ix_psdboxplace_placenocase on psdboxplace (placename collate nocase);
create index if not exists ix_moneylist_membernocase on moneylist (jtcy collate nocase);
-- The diary's entries of a day or a run of days (the documents' calendar).
create index if not exists ix_dydoc_createday on dydoc (substr(createdate,1,10)) where nodetype='2';
-- An attachment stored already is found by its size first.
create index if not exists ix_doc_filesize on doc (filesize);
-- The types of the contacts' records: listed one step along this index
-- per type, and a type renamed or removed across the records that carry it.
create index if not exists ix_useraction_typestr on useraction (typestr);
-- A saying's or an article's children found by their parent (a move, a
-- delete, the levels below a moved one).
create index if not exists ix_mz_mrmy_parent on mz_mrmy (nodeparentkey);
create index if not exists ix_quillmarchinfo_parent on quillmarchinfo (nodeparentkey);
