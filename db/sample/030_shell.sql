-- The sample account set's options row.
INSERT INTO tReportTitle (DbName, AcctName, CorpName, CorpTel, CorpFax, CorpAddr, LinkMen, StartDate,
                          isStock, isHgf, Hgf, IsZdisc, IscZdisc, IsBackup, XfRate)
  VALUES ('Ruzidevud', '晨帆汽车美容例子帐套', 'XX汽车美容服务公司', '020-12345678', '020-12345679',
          '广州市天河区XX路88号', '张经理', '2011-01-01 00:00:00', 1, 0, 0, 1, 1, 1, 1);
