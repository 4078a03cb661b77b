-- The data dictionary: the tables of the account set that are described,
-- and per field its Chinese caption and whether it may stay empty. Queries
-- that name a dictionary table take their field labels from it. The rule
-- wizard offers the tables with Systable 0 and takes each field's type word
-- (Char, VarChar, Int, Money, DateTime, Bit, ...) from FieldType.
CREATE TABLE tDictMst (
  Id {IDENTITY},
  TableName VARCHAR(30) NOT NULL,
  CTableName VARCHAR(30) NULL,
  Systable SMALLINT NOT NULL DEFAULT 0
);

CREATE UNIQUE INDEX ixDictMstTable ON tDictMst ({CODEKEY(TableName)});

CREATE TABLE tDictDlt (
  Id {IDENTITY},
  TableName VARCHAR(30) NOT NULL,
  FieldName VARCHAR(30) NOT NULL,
  CFieldName VARCHAR(30) NULL,
  CanNull SMALLINT NOT NULL DEFAULT 1,
  FieldType VARCHAR(30) NULL
);

CREATE UNIQUE INDEX ixDictDltField ON tDictDlt ({CODEKEY(TableName)}, {CODEKEY(FieldName)});
