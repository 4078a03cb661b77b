-- The sample account set's front-office masters: two categories, a few
-- service items, a package, a quick item set and the staff.
INSERT INTO tServiceSort (sKey, SortCode, SortName, ParentKey) VALUES ('0001', 'XC', '洗车', '00');
INSERT INTO tServiceSort (sKey, SortCode, SortName, ParentKey) VALUES ('000101', 'JX', '精洗', '0001');
INSERT INTO tServiceSort (sKey, SortCode, SortName, ParentKey) VALUES ('0002', 'BY', '保养', '00');

INSERT INTO tServiceType (ServiceType) VALUES ('美容');
INSERT INTO tServiceType (ServiceType) VALUES ('保养');

INSERT INTO tServiceItem (SItemCode, SItemName, CTime, ITime, TimeType, TimeAmount, MaxTimeAmount, MinTimeAmount,
                          Sortcode, SortName, Sortkey, Servicetype, AddVal, IsJfItem, PY)
  VALUES ('XC01', '普通洗车', 0.5, 0.5, '按工时', 15.50, 20.00, 10.30, 'XC', '洗车', '0001', '美容', 15, 1, 'PTXC');
INSERT INTO tServiceItem (SItemCode, SItemName, CTime, ITime, TimeType, TimeAmount, MaxTimeAmount, MinTimeAmount,
                          Sortcode, SortName, Sortkey, Servicetype, AddVal, IsJfItem, PY)
  VALUES ('XC02', '精洗打蜡', 1.5, 1.0, '按工时', 80.20, 100.00, 60.10, 'JX', '精洗', '000101', '美容', 80, 0, 'JXDL');
INSERT INTO tServiceItem (SItemCode, SItemName, CTime, ITime, TimeType, TimeAmount, MaxTimeAmount, MinTimeAmount,
                          Sortcode, SortName, Sortkey, Servicetype, AddVal, IsJfItem, PY)
  VALUES ('BY01', '更换机油', 0.5, 0.5, '按工时', 30.00, 40.00, 25.00, 'BY', '保养', '0002', '保养', 0, 0, 'GHJY');

INSERT INTO t_MultiItem (MultiCode, MultiName, remark) VALUES ('TC01', '洗车保养套餐', '洗车加换机油');
INSERT INTO t_MultiItemdlt (MultiCode, SItemCode, SItemName, TimeAmount, ItemIndex) VALUES ('TC01', 'XC01', '普通洗车', 15.50, 1);
INSERT INTO t_MultiItemdlt (MultiCode, SItemCode, SItemName, TimeAmount, ItemIndex) VALUES ('TC01', 'BY01', '更换机油', 30.00, 2);

INSERT INTO t_SItemqs (SItemqsCode, remark) VALUES ('洗车打蜡', '快速洗车加打蜡');
INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, SItemName, TimeAmount, TimeQty, ItemIndex) VALUES ('洗车打蜡', 'XC01', '普通洗车', 15.50, 1, 1);
INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, SItemName, TimeAmount, TimeQty, ItemIndex) VALUES ('洗车打蜡', 'XC02', '精洗打蜡', 80.20, 1, 2);

INSERT INTO tWorkerType (WorkerType, Remark) VALUES ('技师', '');
INSERT INTO tWorkerType (WorkerType, Remark) VALUES ('学徒', '');
INSERT INTO t_MainWorker (MainWorker, Sex, Workertype, Salary, IsStop) VALUES ('张师傅', '男', '技师', 3000.00, 0);
INSERT INTO t_MainWorker (MainWorker, Sex, Workertype, Salary, IsStop) VALUES ('李明', '男', '学徒', 1800.50, 0);
