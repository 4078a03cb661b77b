-- The data dictionary: the tables of the account set that are described,
-- and per field its Chinese caption and whether it may stay empty. Queries
-- that name a dictionary table take their field labels from it.
CREATE TABLE tDictMst (
  Id {IDENTITY},
  TableName VARCHAR(30) NOT NULL,
  CTableName VARCHAR(30) NULL
);

CREATE UNIQUE INDEX ixDictMstTable ON tDictMst ({CODEKEY(TableName)});

CREATE TABLE tDictDlt (
  Id {IDENTITY},
  TableName VARCHAR(30) NOT NULL,
  FieldName VARCHAR(30) NOT NULL,
  CFieldName VARCHAR(30) NULL,
  CanNull SMALLINT NOT NULL DEFAULT 1
);

CREATE UNIQUE INDEX ixDictDltField ON tDictDlt ({CODEKEY(TableName)}, {CODEKEY(FieldName)});
