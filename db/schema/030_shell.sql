-- Operators and their rights: one row per operator and granted right. An
-- operator without rights keeps one row with an empty Rights. Every row of
-- an operator carries the same PassWord and ShopNo. PassWord holds the
-- password's salted hash (PasswordHash), never the password itself.
CREATE TABLE t_UserDB (
  Id {IDENTITY},
  UserCode VARCHAR(20) NOT NULL,
  PassWord VARCHAR(128) NULL,
  Rights VARCHAR(100) NULL,
  ShopNo VARCHAR(10) NULL,
  Remark VARCHAR(100) NULL
);

CREATE INDEX ixUserDBUserCode ON t_UserDB ({CODEKEY(UserCode)});

-- The built-in administrator "主管账户" is added with every right of the
-- fixed rights catalogue (db/rights/catalogue.txt) when the account set is
-- made.

-- The account set's options row: company texts printed on bills and the
-- business switches. Written once when the account set is created.
CREATE TABLE tReportTitle (
  Id {IDENTITY},
  DbName VARCHAR(30) NULL,
  AcctName VARCHAR(60) NULL,
  CorpName VARCHAR(100) NULL,
  CorpTel VARCHAR(50) NULL,
  CorpFax VARCHAR(50) NULL,
  CorpAddr VARCHAR(100) NULL,
  LinkMen VARCHAR(30) NULL,
  StartDate TIMESTAMP NULL,
  isStock SMALLINT NOT NULL DEFAULT 0,
  isHgf SMALLINT NOT NULL DEFAULT 0,
  Hgf NUMERIC(19,4) NOT NULL DEFAULT 0,
  IsZdisc SMALLINT NOT NULL DEFAULT 0,
  IscZdisc SMALLINT NOT NULL DEFAULT 0,
  IsBackup SMALLINT NOT NULL DEFAULT 0,
  XfRate NUMERIC(19,4) NOT NULL DEFAULT 0
);
